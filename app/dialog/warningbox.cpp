#include "app/dialog/warningbox.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QStyle>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "app/dialog/localtext.h"
#include "app/request.h"

namespace {

// Room for the window's icon and up to four title-bar buttons with their margins, in lines
// of the box's font: enough for the usual window managers' title bars.
constexpr int kTitleBarRoomInLines = 10;
// The text below a box's message wraps at the message's width; a reason (a path and the
// system's words) reads better on lines of up to this many lines' height in width.
constexpr int kBelowWidthInLines = 30;
constexpr int kIconRoomInLines = 4;

// The width the text below the message takes unwrapped, with the icon beside it, up to the
// width at which it had better wrap.
int BelowWidth(const QMessageBox& box) {
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString& line : box.informativeText().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest == 0) return 0;
    return std::min(widest + kIconRoomInLines * metrics.height(), kBelowWidthInLines * metrics.height());
}

// The messages of the conversion, for the translations to hold them (app/request.h has them
// as the conversion gives them).
[[maybe_unused]] const char* const kConversionMessages[] = {
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Shp file is not found."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Shp file is not opened."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Shp type is not polygon."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Kml file is not accessed."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Kml file is not written."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Height field is not found."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Prj file is not understood."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Coordinates are not transformed."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Height value is out of range."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Encoding is not known."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Attribute field is not found."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Colour is not understood."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Conversion is cancelled."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Memory is not enough."),
    QT_TRANSLATE_NOOP("CWarningBoxSink", "Completed"),
};

// A path wraps after its slashes: a zero-width space after each.
QString WrappablePaths(QString text) {
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

}  // namespace

QString TranslatedMessage(const char* text) {
    return QCoreApplication::translate("CWarningBoxSink", text);
}

void FitBoxOverOwner(QMessageBox& box, QWidget* owner, int width) {
    box.setWindowFlags(kBoxWindowFlags);
    int least = width;
    if (owner != nullptr) {
        // Both windows have frames alike: the box within the owner's width is within its frame.
        const int room = owner->window()->width();
        least = std::min(least, room);
        // Texts as wide as their words allow; the box sizes itself to them as it shows.
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) label->setWordWrap(true);
        }
        box.setMaximumWidth(std::max(room, least));
    }
    // The box sizes itself to its texts; a short one would cut its caption and wrap the
    // text below it at every word. A row of its own at the bottom keeps it wide enough (the
    // texts have set the layout up by now).
    if (least <= 0) return;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The row and the layout's margins, as the box's style gives them when it shows,
        // make the least width.
        const int margins = box.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &box) +
                            box.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &box);
        grid->addItem(new QSpacerItem(std::max(0, least - margins), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

int CWarningBoxSink::CaptionWidth(const QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(box.windowTitle()) + kTitleBarRoomInLines * metrics.height();
}

void CWarningBoxSink::BeginRun() { m_warnings.clear(); }

void CWarningBoxSink::ShowWarning(const std::string& text) { m_warnings.push_back(text); }

void CWarningBoxSink::ShowMessage(const char* text) {
    // The conversion says "Completed" only for a document written; any other message is a failure.
    Show(std::strcmp(text, msg::kCompleted) != 0, TranslatedMessage(text), QString());
}

void CWarningBoxSink::ShowFailure(const char* text, const std::string& reason) {
    Show(true, TranslatedMessage(text), TextFromBytes(reason));
}

void CWarningBoxSink::Show(bool failure, const QString& text, const QString& below) {
    // A cancelled run is the user's own doing, not a fault: it is told with the information
    // icon, and like a failure it stands alone.
    const bool fault = failure && text != TranslatedMessage(msg::kCancelled);
    QMessageBox box(fault ? QMessageBox::Warning : QMessageBox::Information, QStringLiteral("Vantrel"), text,
                    QMessageBox::Ok, m_owner);
    QString details = below;
    for (const std::string& warning : m_warnings) {
        QString line = TextFromBytes(warning);
        if (!line.isEmpty()) line[0] = line[0].toUpper();
        if (!details.isEmpty()) details += QLatin1Char('\n');
        details += line + QLatin1Char('.');
    }
    m_warnings.clear();
    if (!details.isEmpty()) box.setInformativeText(WrappablePaths(details));
    FitBoxOverOwner(box, m_owner, std::max(CaptionWidth(box), BelowWidth(box)));
    Present(box);
}

void CWarningBoxSink::Present(QMessageBox& box) {
    // The box comes up while the conversion's busy pointer is on; the user gets the arrow
    // over it and the busy pointer is back when it closes.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}
