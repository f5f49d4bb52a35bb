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

const QString& TilesetFilter() {
    static const QString kTileset = QStringLiteral("3D Tiles (tileset.json)");
    return kTileset;
}

bool IsTilesetName(const QString& path) {
    return QFileInfo(path).fileName().compare(QStringLiteral("tileset.json"), Qt::CaseInsensitive) == 0;
}

QString TilesetPathFor(const QString& chosen) {
    if (chosen.isEmpty() || IsTilesetName(chosen)) return chosen;
    QString folder = chosen;
    if (folder.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) folder.chop(5);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder + QStringLiteral("/tileset.json");
}

void ConfigureSaveDialog(QFileDialog& dialog, const QString& startAt) {
    static const QString kKml = QStringLiteral("KML (*.kml)");
    static const QString kKmz = QStringLiteral("KMZ (*.kmz)");
    const QString& kTileset = TilesetFilter();
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {kKml, kKmz, kTileset, QCoreApplication::translate("CQtFileChooser", "All Files (*.*)")});
    // A bare name takes the suffix of the filter chosen; "All Files" keeps the last one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, kTileset](const QString& filter) {
        if (filter == kKml) dialog.setDefaultSuffix(QStringLiteral("kml"));
        if (filter == kKmz) dialog.setDefaultSuffix(QStringLiteral("kmz"));
        if (filter == kTileset) dialog.setDefaultSuffix(QStringLiteral("json"));
    });
    const bool kmz = startAt.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive);
    const bool tileset = IsTilesetName(startAt);
    dialog.setDefaultSuffix(tileset ? QStringLiteral("json") : kmz ? QStringLiteral("kmz") : QStringLiteral("kml"));
    dialog.selectNameFilter(tileset ? kTileset : kmz ? kKmz : kKml);
    StartAt(dialog, startAt);
}

std::optional<QString> CQtFileChooser::SaveKml(QWidget* owner, const QString& startAt) {
    QFileDialog dialog(owner);
    ConfigureSaveDialog(dialog, startAt);
    // Replacing an existing file is confirmed: QFileDialog asks unless told not to.
    std::optional<QString> chosen = Ask(dialog);
    // A tileset is a folder: a name chosen under its filter names the folder of tileset.json.
    if (chosen && dialog.selectedNameFilter() == TilesetFilter()) chosen = TilesetPathFor(*chosen);
    return chosen;
}
