#include "app/dialog/warningbox.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QString>

void CWarningBoxSink::ShowMessage(const char* text) {
    // The box comes up while the conversion's wait cursor is on; the user gets the arrow
    // over it and the wait cursor is back when it closes.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::warning(m_owner, QStringLiteral("Vantrel"), QString::fromUtf8(text),
                         QMessageBox::Ok, QMessageBox::Ok);
    QApplication::restoreOverrideCursor();
}
