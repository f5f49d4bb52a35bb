#include "app/dialog/filechooser.h"

#include <QFileDialog>
#include <QStringList>

namespace {

std::optional<QString> Ask(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

std::optional<QString> CQtFileChooser::OpenShp(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is taken as it is; the conversion reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("SHP Files (*.shp)"), QStringLiteral("All Files (*.*)")});
    return Ask(dialog);
}

std::optional<QString> CQtFileChooser::SaveKml(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("KML Files (*.kml)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("kml"));
    // Replacing an existing file is confirmed: QFileDialog asks unless told not to.
    return Ask(dialog);
}
