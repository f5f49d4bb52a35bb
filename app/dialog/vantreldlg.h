#pragma once
// The main dialog: the shapefile, the height field or fixed height, the KML file, and OK to
// convert; below them what each placemark carries from its row (its name, every field as
// attributes), the table's encoding, and the colours. Built from dialog template 102, grown by
// the rows of the newer options: every control sits where the template puts it, in dialog
// units, and carries its resource number.
#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/dialog/colourchooser.h"
#include "app/dialog/conversionrun.h"
#include "app/dialog/dialogterms.h"
#include "app/dialog/filechooser.h"
#include "app/dialog/question.h"
#include "platform/messagebox.h"

class QCheckBox;
class QComboBox;
class QFontMetrics;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Converts a rectangle in dialog units to pixels with the base units of a font: the average
// width of the Latin letters horizontally (4 units to it), the character height vertically
// (8 units to it).
QRect MapDialogRect(const QRect& dialogUnits, const QFontMetrics& metrics);

class CVantrelDlg : public QDialog {
    Q_OBJECT

public:
    // chooser answers the "..." buttons and sink shows the conversion's messages; when null,
    // the dialog uses the platform's file dialogs and its own message boxes. Neither is
    // owned; both must outlive the dialog.
    explicit CVantrelDlg(IFileChooser* chooser = nullptr, IMessageSink* sink = nullptr,
                         QWidget* parent = nullptr);
    // The same, with colours answering the fill colour button (the platform's colour dialog
    // when null; not owned, must outlive the dialog).
    CVantrelDlg(IFileChooser* chooser, IMessageSink* sink, IColourChooser* colours, QWidget* parent = nullptr);
    // Stops a conversion still running and waits for it.
    ~CVantrelDlg() override;

    // The control with the resource number id, or null.
    QWidget* GetDlgItem(int id) const;

    // The conversion OK runs: RunConversion unless a test gives a stand-in.
    void SetConverter(CConversionRun::Converter convert);
    // What answers the dialog's questions before a conversion (message boxes when not set;
    // not owned, must outlive the dialog).
    void SetQuestions(IQuestions* questions);
    // True from OK until the conversion's messages have been shown.
    bool IsConverting() const { return m_run != nullptr; }

    // Handlers, connected to their controls as the message map of the template routes them.
    void OnUseValue();        // 1007 clicked: 1005 unchecked
    void OnUseField();        // 1005 clicked: 1007 unchecked
    void OnBrowseShp();       // 1001: pick the shapefile into 1000
    void OnShpPathChanged();  // 1000 changed: refill the field list from the table beside it
    void OnBrowseKml();       // 1004: pick the KML document into 1003
    void OnKmlPathChanged();  // 1003 changed: "Tiles" only for a .kmz target
    void OnEncodingChanged(); // 1013 changed: the field names read again in that encoding
    void OnPickColour();      // 1014: pick the fill colour
    void OnDefaultColour();   // 1015: back to the default colours
    void OnColourByChanged(); // 1016 changed: classes only for a numeric or date field
    // OK: starts the conversion on a thread of its own and returns; the dialog shows its
    // progress, takes Cancel, and shows its messages when it ends. The dialog stays open.
    // A height or factor that is not a plain number is asked about first ("The factor 0,5 is
    // read as 0. Convert anyway?"), and No converts nothing. Nothing while a conversion runs.
    void OnConvert();
    void OnStopConversion();  // Cancel, while a conversion runs: it stops at the next feature

    // Close, Escape and the window's close: ends the dialog. While a conversion runs, Close
    // and the window's close stop it and end the dialog once it has stopped; Escape stops it
    // and keeps the dialog.
    void reject() override;

signals:
    // A conversion has ended and its messages have been shown.
    void ConversionFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    bool OnInitDialog();
    // Creates a control of the template at its place and gives it its resource number.
    template <typename Control>
    Control* Place(Control* control, int id, const QRect& dialogUnits);
    void OnProgress();  // the timer: shows the progress the conversion has posted
    void OnConversionEnded(ConversionOutcome outcome, const std::vector<SinkCall>& calls);
    // Switches the controls between a running conversion and the idle dialog.
    void ShowRunning(bool running);
    // Fills the height, name and colour lists from the table beside the shapefile path, the
    // names decoded as the encoding list says. keepSelection: each list keeps the field it
    // had selected where it is still there; otherwise nothing, "(none)" and "(none)".
    void FillFieldLists(bool keepSelection);
    // Enables the controls that depend on others: "Tiles" (unticked for a target that is no
    // .kmz), the classes, the fill colour and "Default" (off while the colours come from a
    // field).
    void EnableDependentControls();
    // True when the number the mode uses is a plain one, or the user wants it read all the same.
    bool NumberIsMeant();
    // Each label ends where its control begins, in the middle of the control's height.
    void AlignLabels();
    // The fill colour button's swatch and text.
    void ShowFillColour();
    // Only the checked mode button is a tab stop; the arrow keys move between the two.
    void KeepTabStopOnCheckedMode();

    QIcon m_icon;
    std::unique_ptr<IFileChooser> m_ownChooser;
    std::unique_ptr<IMessageSink> m_ownSink;
    std::unique_ptr<IColourChooser> m_ownColours;
    IFileChooser* m_chooser;
    IMessageSink* m_sink;
    IColourChooser* m_colours;
    CQtQuestions m_ownQuestions;
    IQuestions* m_questions = &m_ownQuestions;
    CConversionRun::Converter m_convert;

    // The controls the handlers read and set, in the order the template binds them.
    QLineEdit* m_shpPath = nullptr;     // 1000
    QLineEdit* m_kmlPath = nullptr;     // 1003
    QComboBox* m_fields = nullptr;      // 1002
    QLineEdit* m_height = nullptr;      // 1006
    QRadioButton* m_useField = nullptr; // 1005
    QRadioButton* m_useValue = nullptr; // 1007
    QLineEdit* m_scale = nullptr;       // 1008

    // The newer options.
    QComboBox* m_names = nullptr;          // 1011: "(none)", then every field
    QComboBox* m_times = nullptr;          // 1019: "(none)", then the date and text fields
    QCheckBox* m_attributes = nullptr;     // 1012
    QComboBox* m_encoding = nullptr;       // 1013: "(automatic)", then the usual encodings
    QLabel* m_colourLabel = nullptr;
    QPushButton* m_fillColour = nullptr;   // 1014
    QPushButton* m_defaultColour = nullptr;  // 1015
    QComboBox* m_colourBy = nullptr;       // 1016: "(none)", then every field
    QSpinBox* m_classes = nullptr;         // 1017
    QCheckBox* m_tiles = nullptr;          // 1018
    std::optional<QColor> m_fill;          // the chosen fill colour; none: the default colours

    // What a running conversion shows: the progress over the web address, Cancel in OK's place.
    QPushButton* m_ok = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_webAddress = nullptr;
    std::vector<QWidget*> m_inputs;  // what a running conversion disables
    QTimer m_progressTimer;

    std::unique_ptr<CConversionRun> m_run;
    DialogBoxes m_boxesAtOk;  // what the boxes held when OK started the run
    // Each option of the command line the conversion's advice may name, and the control
    // (a label, or a button of its own text) that does what it does.
    std::vector<std::pair<const char*, QWidget*>> m_optionControls;
    bool m_running = false;
    bool m_closeWhenStopped = false;
    bool m_busyPointer = false;
    QPointer<QWidget> m_focusBeforeRun;
};
