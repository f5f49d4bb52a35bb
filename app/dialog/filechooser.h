#pragma once
// The file pickers behind the two "..." buttons, as an interface so that tests answer them
// without a modal window.
#include <QString>
#include <optional>

class QWidget;

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // Asks for a shapefile to read; the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> OpenShp(QWidget* owner) = 0;
    // Asks for the KML document to write; the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> SaveKml(QWidget* owner) = 0;
};

// The platform's file dialogs: open with "SHP Files (*.shp)" and "All Files (*.*)" and no
// default suffix; save with "KML Files (*.kml)" and "All Files (*.*)", the suffix "kml"
// added to a bare name, and a question before an existing file is replaced.
class CQtFileChooser : public IFileChooser {
public:
    std::optional<QString> OpenShp(QWidget* owner) override;
    std::optional<QString> SaveKml(QWidget* owner) override;
};
