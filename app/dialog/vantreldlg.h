#pragma once
// The main dialog: the shapefile, the height field or fixed height, the KML file, and OK to
// convert. Built from dialog template 102: every control sits where the template puts it,
// in dialog units, and carries its resource number.
#include <QDialog>
#include <QIcon>
#include <QRect>
#include <memory>

#include "app/dialog/filechooser.h"
#include "platform/messagebox.h"

class QComboBox;
class QFontMetrics;
class QLineEdit;
class QRadioButton;

// Converts a rectangle in dialog units to pixels with the base units of a font: the average
// width of the Latin letters horizontally (4 units to it), the character height vertically
// (8 units to it).
QRect MapDialogRect(const QRect& dialogUnits, const QFontMetrics& metrics);

class CVantrelDlg : public QDialog {
    Q_OBJECT

public:
    // chooser answers the "..." buttons and sink shows the conversion's messages; when null,
    // the dialog uses the platform's file dialogs and its own warning boxes. Neither is
    // owned; both must outlive the dialog.
    explicit CVantrelDlg(IFileChooser* chooser = nullptr, IMessageSink* sink = nullptr,
                         QWidget* parent = nullptr);
    ~CVantrelDlg() override;

    // The control with the resource number id, or null.
    QWidget* GetDlgItem(int id) const;

    // Handlers, connected to their controls as the message map of the template routes them.
    void OnUseValue();        // 1007 clicked: 1005 unchecked
    void OnUseField();        // 1005 clicked: 1007 unchecked
    void OnBrowseShp();       // 1001: pick the shapefile into 1000
    void OnShpPathChanged();  // 1000 changed: refill the field list from the table beside it
    void OnBrowseKml();       // 1004: pick the KML document into 1003
    void OnConvert();         // OK: run the conversion; the dialog stays open

private:
    void CreateControls();
    bool OnInitDialog();
    // Creates a control of the template at its place and gives it its resource number.
    template <typename Control>
    Control* Place(Control* control, int id, const QRect& dialogUnits);

    QIcon m_icon;
    std::unique_ptr<IFileChooser> m_ownChooser;
    std::unique_ptr<IMessageSink> m_ownSink;
    IFileChooser* m_chooser;
    IMessageSink* m_sink;

    // The controls the handlers read and set, in the order the template binds them.
    QLineEdit* m_shpPath = nullptr;     // 1000
    QLineEdit* m_kmlPath = nullptr;     // 1003
    QComboBox* m_fields = nullptr;      // 1002
    QLineEdit* m_height = nullptr;      // 1006
    QRadioButton* m_useField = nullptr; // 1005
    QRadioButton* m_useValue = nullptr; // 1007
    QLineEdit* m_scale = nullptr;       // 1008
};
