#include "app/dialog/filechooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

// Opens the dialog in the folder of startAt, offering its name, where the folder exists.
void StartAt(QFileDialog& dialog, const QString& startAt) {
    if (startAt.isEmpty()) return;
    const QFileInfo start(startAt);
    const QDir folder = start.absoluteDir();
    if (!folder.exists()) return;
    dialog.setDirectory(folder);
    if (!start.fileName().isEmpty()) dialog.selectFile(start.fileName());
}

std::optional<QString> Ask(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

std::optional<QString> CQtFileChooser::OpenShp(QWidget* owner, const QString& startAt) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is taken as it is; the conversion reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QCoreApplication::translate("CQtFileChooser", "SHP Files (*.shp)"),
                           QCoreApplication::translate("CQtFileChooser", "All Files (*.*)")});
    StartAt(dialog, startAt);
    return Ask(dialog);
}

void ConfigureSaveDialog(QFileDialog& dialog, const QString& startAt) {
    static const QString kKml = QStringLiteral("KML (*.kml)");
    static const QString kKmz = QStringLiteral("KMZ (*.kmz)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kKml, kKmz, QCoreApplication::translate("CQtFileChooser", "All Files (*.*)")});
    // A bare name takes the suffix of the filter chosen; "All Files" keeps the last one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        if (filter == kKml) dialog.setDefaultSuffix(QStringLiteral("kml"));
        if (filter == kKmz) dialog.setDefaultSuffix(QStringLiteral("kmz"));
    });
    const bool kmz = startAt.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive);
    dialog.setDefaultSuffix(kmz ? QStringLiteral("kmz") : QStringLiteral("kml"));
    dialog.selectNameFilter(kmz ? kKmz : kKml);
    StartAt(dialog, startAt);
}

std::optional<QString> CQtFileChooser::SaveKml(QWidget* owner, const QString& startAt) {
    QFileDialog dialog(owner);
    ConfigureSaveDialog(dialog, startAt);
    // Replacing an existing file is confirmed: QFileDialog asks unless told not to.
    return Ask(dialog);
}
