#pragma once
// The file pickers behind the two "..." buttons, as an interface so that tests answer them
// without a modal window.
#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // Asks for a shapefile to read, starting at startAt (a path whose folder to open and whose
    // name to offer; empty: the picker's own choice); the chosen full path, or nothing when
    // cancelled.
    virtual std::optional<QString> OpenShp(QWidget* owner, const QString& startAt) = 0;
    // Asks for the document to write (KML, or KMZ for a zipped one), starting at startAt as
    // OpenShp does; the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> SaveKml(QWidget* owner, const QString& startAt) = 0;
};

// Sets up a save dialog for the document: the filters "KML (*.kml)", "KMZ (*.kmz)",
// "3D Tiles (tileset.json)" and "All Files (*.*)", KMZ chosen when startAt ends in .kmz (any
// case), 3D Tiles when its name is tileset.json (any case) and KML otherwise, and the suffix of
// the chosen filter ("kml", "kmz" or "json") added to a bare name; it follows the user's choice
// of filter. Opens in the folder of startAt where it exists, offering its name.
void ConfigureSaveDialog(QFileDialog& dialog, const QString& startAt);

// The name of the 3D Tiles filter, "3D Tiles (tileset.json)".
const QString& TilesetFilter();
// A path chosen under the 3D Tiles filter as the tileset it names: tileset.json (any case) as
// it is; any other name (a trailing .json dropped) as the folder that holds tileset.json.
QString TilesetPathFor(const QString& chosen);

// The platform's file dialogs: open with "SHP Files (*.shp)" and "All Files (*.*)" and no
// default suffix; save as ConfigureSaveDialog sets it up, with a question before an existing
// file is replaced. Each opens in the folder of its start path where that folder exists, with
// the start path's name offered.
class CQtFileChooser : public IFileChooser {
public:
    std::optional<QString> OpenShp(QWidget* owner, const QString& startAt) override;
    std::optional<QString> SaveKml(QWidget* owner, const QString& startAt) override;
};
