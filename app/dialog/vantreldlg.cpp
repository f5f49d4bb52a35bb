#include "app/dialog/vantreldlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVariant>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "app/convert.h"
#include "app/dialog/localtext.h"
#include "app/numbertext.h"
#include "app/dialog/resource.h"
#include "app/dialog/warningbox.h"
#include "app/fieldlist.h"
#include "platform/textcheck.h"
#include "spatial/sources.h"

// The icon lives in a resource file of the static library; a static library's resources
// have to be registered by hand (outside any namespace).
static void InitVantrelResources() {
    Q_INIT_RESOURCE(vantrel);
}

namespace {

// The property that carries a control's resource number.
constexpr const char* kControlId = "controlId";

// Dialog template 102, 247 dialog units wide, grown from 108 to 200 units tall by the rows of
// the newer options.
constexpr int kDialogWidth = 247;
constexpr int kDialogHeight = 200;
// How far the buttons and the web address below the rows have moved down.
constexpr int kBelowRows = 200 - 108;

// What a field's item carries besides its name as shown: the name's own bytes (Qt::UserRole)
// and its kind as DescribeFields gives it.
constexpr int kFieldTypeRole = Qt::UserRole + 1;

// The encodings the list offers after "(automatic)": as shown, and the name the conversion
// takes (as --encoding does).
struct EncodingEntry {
    const char* shown;
    const char* name;
};
constexpr EncodingEntry kEncodings[] = {
    {"UTF-8", "UTF-8"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "CP949 (Korean)"), "CP949"},
    {"EUC-KR", "EUC-KR"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "GBK (Simplified Chinese)"), "GBK"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Big5 (Traditional Chinese)"), "Big5"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Shift_JIS (Japanese)"), "Shift_JIS"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "EUC-JP (Japanese)"), "EUC-JP"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1252 (Western)"), "Windows-1252"},
    {"ISO-8859-1", "ISO-8859-1"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "ISO-8859-15 (Western, euro)"), "ISO-8859-15"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1250 (Central European)"), "Windows-1250"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "ISO-8859-2 (Central European)"), "ISO-8859-2"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1251 (Cyrillic)"), "Windows-1251"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "KOI8-R (Cyrillic)"), "KOI8-R"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1253 (Greek)"), "Windows-1253"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1254 (Turkish)"), "Windows-1254"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1255 (Hebrew)"), "Windows-1255"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1256 (Arabic)"), "Windows-1256"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1257 (Baltic)"), "Windows-1257"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "Windows-1258 (Vietnamese)"), "Windows-1258"},
    {QT_TRANSLATE_NOOP("CVantrelDlg", "CP874 (Thai)"), "CP874"},
};

// The fill the document has without a colour of its own (KML's ffffaa00).
const QColor kDefaultFill(0x00, 0xAA, 0xFF);

// Every field of the table beside shpPath, decoded in encoding (empty: as the conversion
// would work it out). Names in ASCII read the same in every encoding offered, so for them
// the table's text is not looked through to tell its encoding.
std::vector<FieldDescription> TableFields(const std::string& shpPath, const std::string& encoding) {
    std::vector<FieldDescription> fields = DescribeFields(shpPath, encoding.empty() ? "UTF-8" : encoding);
    if (!encoding.empty()) return fields;
    for (const FieldDescription& field : fields) {
        if (!IsAscii(field.raw)) return DescribeFields(shpPath, encoding);
    }
    return fields;
}


bool IsKmzPath(const QString& path) { return path.endsWith(QStringLiteral(".kmz"), Qt::CaseInsensitive); }

std::string ItemBytes(const QComboBox& list) {
    return list.currentIndex() < 0 ? std::string() : list.currentData().toByteArray().toStdString();
}

// The font the template names. Where it is missing the platform substitutes its default
// sans-serif face at the same size.
QFont TemplateFont() {
    QFont font(QStringLiteral("굴림"));
    font.setPointSize(9);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// a * b / c rounded to the nearest integer, for the non-negative values of a layout.
int MulDiv(int a, int b, int c) {
    return (a * b + c / 2) / c;
}

// The number boxes hold at least these, shown whole.
const char* const kNumberSamples[] = {"0.3048", "-1234.5"};

// The space between a label and its control, in dialog units.
constexpr int kLabelGap = 3;

// How often a running conversion's progress is looked at.
constexpr int kProgressIntervalMs = 50;

}  // namespace

QRect MapDialogRect(const QRect& dialogUnits, const QFontMetrics& metrics) {
    // The average width is taken over the 52 Latin letters and rounded, as the classic
    // dialog manager measures a dialog font.
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QRect(MulDiv(dialogUnits.x(), baseX, 4), MulDiv(dialogUnits.y(), baseY, 8),
                 MulDiv(dialogUnits.width(), baseX, 4), MulDiv(dialogUnits.height(), baseY, 8));
}

CVantrelDlg::CVantrelDlg(IFileChooser* chooser, IMessageSink* sink, QWidget* parent)
    : CVantrelDlg(chooser, sink, nullptr, parent) {}

CVantrelDlg::CVantrelDlg(IFileChooser* chooser, IMessageSink* sink, IColourChooser* colours, QWidget* parent)
    // A caption without buttons of its own; the window keeps the size of the template, and
    // the fixed-size hint tells the window manager not to offer to maximise it.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_chooser(chooser),
      m_sink(sink),
      m_colours(colours),
      m_convert(RunConversion) {
    InitVantrelResources();
    for (const int size : {16, 32, 48, 64, 128}) {
        m_icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size), QSize(size, size));
    }
    m_icon.addFile(QStringLiteral(":/icons/vantrel.png"), QSize(256, 256));
    if (m_chooser == nullptr) {
        m_ownChooser = std::make_unique<CQtFileChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (m_sink == nullptr) {
        m_ownSink = std::make_unique<CWarningBoxSink>(this);
        m_sink = m_ownSink.get();
    }
    if (m_colours == nullptr) {
        m_ownColours = std::make_unique<CQtColourChooser>();
        m_colours = m_ownColours.get();
    }
    CreateControls();
    OnInitDialog();
}

CVantrelDlg::~CVantrelDlg() {
    // The run's thread must not outlive the dialog it reports to.
    m_run.reset();
    if (m_busyPointer) QApplication::restoreOverrideCursor();
}

void CVantrelDlg::SetConverter(CConversionRun::Converter convert) { m_convert = std::move(convert); }

void CVantrelDlg::SetQuestions(IQuestions* questions) { m_questions = questions ? questions : &m_ownQuestions; }

template <typename Control>
Control* CVantrelDlg::Place(Control* control, int id, const QRect& dialogUnits) {
    control->setGeometry(MapDialogRect(dialogUnits, fontMetrics()));
    if (id != 0) control->setProperty(kControlId, id);
    return control;
}

void CVantrelDlg::CreateControls() {
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(TemplateFont());
    setFixedSize(MapDialogRect(QRect(0, 0, kDialogWidth, kDialogHeight), fontMetrics()).size());

    const auto named = [](QWidget* w, const char* kind, int id) {
        w->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id));
    };
    const auto edit = [&](int id, const QRect& rect, Qt::Alignment alignment) {
        auto* e = Place(new QLineEdit(this), id, rect);
        e->setAlignment(alignment | Qt::AlignVCenter);
        named(e, "edit", id);
        return e;
    };
    const auto shown = [this](const char* text) { return MnemonicText(tr(text), locale()); };
    const auto button = [&](int id, const char* text, const QRect& rect) {
        auto* b = Place(new QPushButton(*text ? shown(text) : QString(), this), id, rect);
        // No button is the default: Enter does not press OK, nor any other button.
        b->setAutoDefault(false);
        b->setDefault(false);
        named(b, "button", id);
        return b;
    };
    const auto radio = [&](int id, const QRect& rect) {
        auto* r = Place(new QRadioButton(shown(QT_TR_NOOP("Use")), this), id, rect);
        // 23 units hold the indicator and "Use" in the template's font; with a wider
        // substitute font the button grows to the right rather than clip its text.
        if (r->sizeHint().width() > r->width()) r->resize(r->sizeHint().width(), r->height());
        named(r, "radio", id);
        return r;
    };
    // A label's '&' marks the letter that, with Alt, takes the focus to the control after it.
    const auto label = [&](const char* text, const QRect& rect) {
        auto* l = Place(new QLabel(shown(text), this), 0, rect);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // As with the radio buttons: a wider substitute font must not cut the text off.
        if (l->sizeHint().width() > l->width()) l->resize(l->sizeHint().width(), l->height());
        return l;
    };

    const auto combo = [&](int id, const QRect& rect) {
        auto* c = Place(new QComboBox(this), id, rect);
        named(c, "combo", id);
        c->setEditable(false);
        return c;
    };
    const auto check = [&](int id, const char* text, const QRect& rect) {
        auto* c = Place(new QCheckBox(shown(text), this), id, rect);
        // As with the radio buttons: a wider substitute font must not cut the text off.
        if (c->sizeHint().width() > c->width()) c->resize(c->sizeHint().width(), c->height());
        named(c, "check", id);
        return c;
    };

    // In template order, which is the tab order.
    m_shpPath = edit(IDC_SHP_PATH, QRect(59, 12, 159, 13), Qt::AlignLeft);
    m_fields = combo(IDC_HEIGHT_FIELD, QRect(59, 28, 86, 13));
    m_height = edit(IDC_HEIGHT_VALUE, QRect(59, 45, 34, 13), Qt::AlignRight);
    m_kmlPath = edit(IDC_KML_PATH, QRect(59, 62, 159, 13), Qt::AlignLeft);
    QPushButton* ok = button(IDOK, QT_TR_NOOP("OK"), QRect(163, 85 + kBelowRows, 38, 16));
    QPushButton* close = button(IDCANCEL, QT_TR_NOOP("Close"), QRect(202, 85 + kBelowRows, 38, 16));
    m_useField = radio(IDC_USE_FIELD, QRect(195, 32, 23, 8));
    m_useValue = radio(IDC_USE_VALUE, QRect(97, 47, 23, 8));
    QPushButton* browseShp = button(IDC_BROWSE_SHP, "...", QRect(219, 10, 14, 16));
    QLabel* shpLabel = label(QT_TR_NOOP("&SHP File"), QRect(27, 14, 29, 8));
    // The frame holds the template's four rows and "Tiles" below the KML file's "...".
    auto* frame = Place(new QGroupBox(this), 0, QRect(6, 3, 234, 90));
    QLabel* fieldsLabel = label(QT_TR_NOOP("Height &Fileds"), QRect(13, 31, 42, 8));
    QLabel* kmlLabel = label(QT_TR_NOOP("&KML File"), QRect(26, 65, 29, 8));
    QPushButton* browseKml = button(IDC_BROWSE_KML, "...", QRect(219, 60, 14, 16));
    QLabel* heightLabel = label(QT_TR_NOOP("Height &Value"), QRect(14, 47, 44, 8));
    m_webAddress = label("https://vantrel.example", QRect(7, 89 + kBelowRows, 95, 9));  // not translated
    QLabel* scaleLabel = label(QT_TR_NOOP("&x"), QRect(149, 33, 6, 8));
    // The number boxes are wide enough for a factor such as 0.3048; the height list gives
    // the scale the room.
    m_scale = edit(IDC_SCALE, QRect(156, 30, 34, 13), Qt::AlignHCenter);

    // The newer options, in a frame of their own below the template's: the name and
    // attributes, the encoding, the fill colour, and the colours by a field.
    auto* optionsFrame = Place(new QGroupBox(this), 0, QRect(6, 96, 234, 78));
    QLabel* namesLabel = label(QT_TR_NOOP("&Name"), QRect(37, 107, 19, 8));
    m_names = combo(IDC_NAME_FIELD, QRect(59, 104, 98, 13));
    m_attributes = check(IDC_ATTRIBUTES, QT_TR_NOOP("&Attributes"), QRect(169, 107, 48, 8));
    QLabel* encodingLabel = label(QT_TR_NOOP("&Encoding"), QRect(25, 124, 31, 8));
    m_encoding = combo(IDC_ENCODING, QRect(59, 121, 98, 13));
    m_colourLabel = label(QT_TR_NOOP("&Colour"), QRect(33, 141, 23, 8));
    m_fillColour = button(IDC_FILL_COLOUR, "", QRect(59, 138, 60, 15));
    m_defaultColour = button(IDC_DEFAULT_COLOUR, QT_TR_NOOP("&Default"), QRect(121, 138, 36, 15));
    QLabel* colourByLabel = label(QT_TR_NOOP("Colour &by"), QRect(22, 158, 34, 8));
    m_colourBy = combo(IDC_COLOUR_BY, QRect(59, 155, 98, 13));
    QLabel* classesLabel = label(QT_TR_NOOP("C&lasses"), QRect(162, 158, 26, 8));
    m_classes = Place(new QSpinBox(this), IDC_CLASSES, QRect(190, 155, 28, 13));
    m_classes->setObjectName(QStringLiteral("spin%1").arg(IDC_CLASSES));
    m_classes->setRange(2, 12);
    m_classes->setValue(5);
    m_classes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tiles = check(IDC_TILES, QT_TR_NOOP("&Tiles"), QRect(195, 79, 30, 8));
    QLabel* timeLabel = label(QT_TR_NOOP("Ti&me"), QRect(162, 141, 19, 8));
    m_times = combo(IDC_TIME_FIELD, QRect(183, 138, 50, 13));
    namesLabel->setBuddy(m_names);
    encodingLabel->setBuddy(m_encoding);
    m_colourLabel->setBuddy(m_fillColour);
    colourByLabel->setBuddy(m_colourBy);
    classesLabel->setBuddy(m_classes);
    timeLabel->setBuddy(m_times);

    m_names->addItem(tr("(none)"), QByteArray());
    m_colourBy->addItem(tr("(none)"), QByteArray());
    m_times->addItem(tr("(none)"), QByteArray());
    m_encoding->addItem(tr("(automatic)"), QString());
    for (const EncodingEntry& entry : kEncodings) {
        m_encoding->addItem(tr(entry.shown), QString::fromUtf8(entry.name));
    }
    m_encoding->setMaxVisibleItems(12);
    // Closed, the list shows its longest entry whole: it takes the room to its right, of
    // which its row has nothing else.
    const int encodingRoom = MapDialogRect(QRect(59, 0, 233 - 59, 0), fontMetrics()).width();
    m_encoding->resize(std::min(std::max(m_encoding->width(), m_encoding->sizeHint().width()), encodingRoom),
                       m_encoding->height());
    // The number boxes hold the samples whole, with their frames and margins.
    for (QLineEdit* number : {m_height, m_scale}) {
        int least = 0;
        for (const char* sample : kNumberSamples) {
            least = std::max(least, number->fontMetrics().horizontalAdvance(QLatin1String(sample)));
        }
        const int frame = number->width() - number->contentsRect().width();
        const int margins = 2 * number->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        if (number->width() < least + frame + margins) number->resize(least + frame + margins, number->height());
    }
    shpLabel->setBuddy(m_shpPath);
    fieldsLabel->setBuddy(m_fields);
    kmlLabel->setBuddy(m_kmlPath);
    heightLabel->setBuddy(m_height);
    scaleLabel->setBuddy(m_scale);

    // While a conversion runs: its progress where the web address is, Cancel in OK's place.
    m_ok = ok;
    m_stop = button(IDC_STOP, QT_TR_NOOP("Cancel"), QRect(163, 85 + kBelowRows, 38, 16));
    m_stop->hide();
    m_stop->setEnabled(false);
    m_progress = Place(new QProgressBar(this), IDC_PROGRESS, QRect(7, 87 + kBelowRows, 152, 12));
    m_progress->setObjectName(QStringLiteral("progress%1").arg(IDC_PROGRESS));
    m_progress->setRange(0, 100);
    m_progress->hide();
    // "Tiles", the classes, the fill colour with its label and "Default" are not among them:
    // whether they are enabled depends on other controls as well (EnableDependentControls).
    m_inputs = {m_shpPath,  browseShp,  shpLabel,      m_fields,  fieldsLabel,  scaleLabel,    m_scale,
                m_useField, m_height,   heightLabel,   m_useValue, m_kmlPath,   kmlLabel,      browseKml,
                namesLabel, m_names,    m_attributes,  encodingLabel, m_encoding, colourByLabel, m_colourBy,
                classesLabel, timeLabel, m_times};

    // The frames only draw around the rows: they lie beneath them and let clicks through.
    for (QGroupBox* box : {frame, optionsFrame}) {
        box->lower();
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    AlignLabels();

    // The controls that do what an option of the command line does, by their labels.
    m_optionControls = {{"--field", fieldsLabel},         {"--tiles", m_tiles},         {"--name", namesLabel},
                        {"--attributes", m_attributes},   {"--encoding", encodingLabel}, {"--color", m_colourLabel},
                        {"--color-by", colourByLabel},    {"--classes", classesLabel},  {"--time", timeLabel}};

    // The tab stops as the controls lie, row by row from the top, each row from the left;
    // the buttons below the rows last. The two mode buttons are one group: Tab reaches the
    // checked one and the arrow keys move between them (they share their parent and are
    // exclusive by themselves); Cancel stands in OK's place.
    QWidget* const tabStops[] = {m_shpPath,    browseShp,    m_fields,        m_scale,    m_useField,
                                 m_height,     m_useValue,   m_kmlPath,       browseKml,  m_tiles,
                                 m_names,      m_attributes, m_encoding,      m_fillColour, m_defaultColour,
                                 m_times,      m_colourBy,   m_classes,    ok,              m_stop,     close};
    for (std::size_t i = 1; i < std::size(tabStops); ++i) {
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    }

    // The message map.
    connect(m_useValue, &QRadioButton::clicked, this, &CVantrelDlg::OnUseValue);
    connect(m_useField, &QRadioButton::clicked, this, &CVantrelDlg::OnUseField);
    connect(browseShp, &QPushButton::clicked, this, &CVantrelDlg::OnBrowseShp);
    connect(m_shpPath, &QLineEdit::textChanged, this, &CVantrelDlg::OnShpPathChanged);
    connect(browseKml, &QPushButton::clicked, this, &CVantrelDlg::OnBrowseKml);
    connect(m_kmlPath, &QLineEdit::textChanged, this, &CVantrelDlg::OnKmlPathChanged);
    connect(m_encoding, &QComboBox::currentIndexChanged, this, &CVantrelDlg::OnEncodingChanged);
    connect(m_fillColour, &QPushButton::clicked, this, &CVantrelDlg::OnPickColour);
    connect(m_defaultColour, &QPushButton::clicked, this, &CVantrelDlg::OnDefaultColour);
    connect(m_colourBy, &QComboBox::currentIndexChanged, this, &CVantrelDlg::OnColourByChanged);
    connect(ok, &QPushButton::clicked, this, &CVantrelDlg::OnConvert);
    // Close has no handler of its own: it ends the dialog as Escape does.
    connect(close, &QPushButton::clicked, this, &CVantrelDlg::reject);
    connect(m_stop, &QPushButton::clicked, this, &CVantrelDlg::OnStopConversion);
    connect(m_useField, &QRadioButton::toggled, this, &CVantrelDlg::KeepTabStopOnCheckedMode);
    connect(m_useValue, &QRadioButton::toggled, this, &CVantrelDlg::KeepTabStopOnCheckedMode);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &CVantrelDlg::OnProgress);
}

void CVantrelDlg::AlignLabels() {
    const int gap = MapDialogRect(QRect(0, 0, kLabelGap, 0), fontMetrics()).width();
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QWidget* control = label->buddy();
        if (control == nullptr) continue;
        const int width = std::max(label->width(), label->sizeHint().width());
        label->setGeometry(control->x() - gap - width, control->y(), width, control->height());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A label that a language makes longer takes its room from the control before it
        // in the row ("x(X)" from the height list).
        for (QWidget* before : controls) {
            if (before == label || before == control || qobject_cast<QGroupBox*>(before) ||
                !before->geometry().intersects(label->geometry()) || before->x() >= label->x()) {
                continue;
            }
            before->resize(label->x() - gap - before->x(), before->height());
        }
    }
}

void CVantrelDlg::KeepTabStopOnCheckedMode() {
    for (QRadioButton* mode : {m_useField, m_useValue}) {
        mode->setFocusPolicy(mode->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool CVantrelDlg::OnInitDialog() {
    setWindowIcon(m_icon);
    m_height->setText(QStringLiteral("0"));
    m_useValue->setChecked(true);
    m_scale->setText(QStringLiteral("1"));
    ShowFillColour();
    EnableDependentControls();
    m_shpPath->setFocus();
    return true;
}

QWidget* CVantrelDlg::GetDlgItem(int id) const {
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const QVariant value = child->property(kControlId);
        if (value.isValid() && value.toInt() == id) return child;
    }
    return nullptr;
}

void CVantrelDlg::OnUseValue() {
    m_useField->setChecked(false);
}

void CVantrelDlg::OnUseField() {
    m_useValue->setChecked(false);
}

void CVantrelDlg::OnBrowseShp() {
    // The picker opens where the path in the box points.
    if (const std::optional<QString> path = m_chooser->OpenShp(this, m_shpPath->text())) {
        if (*path == m_shpPath->text()) {
            OnShpPathChanged();  // the same file again: its table may have changed meanwhile
        } else {
            m_shpPath->setText(*path);  // refills the field list through textChanged
        }
    }
}

void CVantrelDlg::OnBrowseKml() {
    // The picker opens where the path in the box points, or beside the shapefile with its name.
    QString startAt = m_kmlPath->text();
    if (startAt.isEmpty() && !m_shpPath->text().isEmpty()) {
        const QFileInfo shp(m_shpPath->text());
        startAt = shp.dir().filePath(shp.completeBaseName() + QStringLiteral(".kml"));
    }
    if (const std::optional<QString> path = m_chooser->SaveKml(this, startAt)) m_kmlPath->setText(*path);
}

void CVantrelDlg::OnShpPathChanged() { FillFieldLists(false); }

void CVantrelDlg::OnEncodingChanged() { FillFieldLists(true); }

void CVantrelDlg::FillFieldLists(bool keepSelection) {
    const QVariant height = m_fields->currentIndex() < 0 ? QVariant() : m_fields->currentData();
    const QVariant name = m_names->currentData();
    const QVariant colourBy = m_colourBy->currentData();
    const QVariant time = m_times->currentData();
    // The lists are refilled as a whole: no handler runs for the states in between.
    const QSignalBlocker blockColourBy(m_colourBy);

    m_fields->clear();
    while (m_names->count() > 1) m_names->removeItem(1);
    while (m_colourBy->count() > 1) m_colourBy->removeItem(1);
    while (m_times->count() > 1) m_times->removeItem(1);
    const std::vector<FieldDescription> fields =
        TableFields(PathBytes(m_shpPath->text()), m_encoding->currentData().toString().toStdString());
    // Each item shows the name decoded and keeps its own bytes, which the conversion looks
    // the field up by whatever the locale.
    for (const FieldDescription& field : fields) {
        const QString shown = QString::fromStdString(field.name);
        const QByteArray raw = QByteArray::fromStdString(field.raw);
        if (IsHeightKind(field.kind)) m_fields->addItem(shown, raw);
        m_names->addItem(shown, raw);
        m_colourBy->addItem(shown, raw);
        m_colourBy->setItemData(m_colourBy->count() - 1, static_cast<int>(field.kind), kFieldTypeRole);
        // A time is a date field's, or a text field's ISO dates.
        if (field.kind == FieldKind::Date || field.kind == FieldKind::Text) m_times->addItem(shown, raw);
    }
    // Adding to an empty list selects its first item; the user picks the field.
    m_fields->setCurrentIndex(keepSelection && height.isValid() ? m_fields->findData(height) : -1);
    const auto keep = [keepSelection](QComboBox* list, const QVariant& data) {
        const int index = keepSelection ? list->findData(data) : 0;
        list->setCurrentIndex(index < 0 ? 0 : index);
    };
    keep(m_names, name);
    keep(m_colourBy, colourBy);
    keep(m_times, time);
    EnableDependentControls();
}

void CVantrelDlg::OnKmlPathChanged() { EnableDependentControls(); }

void CVantrelDlg::OnColourByChanged() { EnableDependentControls(); }

void CVantrelDlg::OnPickColour() {
    if (const std::optional<QColor> colour = m_colours->PickColour(this, m_fill.value_or(kDefaultFill))) {
        m_fill = *colour;
        ShowFillColour();
        EnableDependentControls();
    }
}

void CVantrelDlg::OnDefaultColour() {
    m_fill.reset();
    ShowFillColour();
    // The button turns itself off: the focus goes to the colour it reset.
    if (m_defaultColour->hasFocus()) m_fillColour->setFocus();
    EnableDependentControls();
}

void CVantrelDlg::ShowFillColour() {
    const int side = fontMetrics().height() - 2;
    QPixmap swatch(side, side);
    // Opaque: the text gives the opacity.
    QColor colour = m_fill ? *m_fill : kDefaultFill;
    colour.setAlpha(255);
    swatch.fill(colour);
    {
        QPainter frame(&swatch);
        frame.setPen(palette().color(QPalette::WindowText));
        frame.drawRect(0, 0, side - 1, side - 1);
    }
    m_fillColour->setIcon(QIcon(swatch));
    m_fillColour->setIconSize(swatch.size());
    m_fillColour->setText(m_fill ? WebColour(*m_fill) : tr("(default)"));
}

void CVantrelDlg::EnableDependentControls() {
    const bool kmz = IsKmzPath(m_kmlPath->text());
    // A target that is no archive has no tiles: a tick would come back unasked with a .kmz.
    if (!kmz) m_tiles->setChecked(false);
    m_tiles->setEnabled(!m_running && kmz);
    m_classes->setEnabled(!m_running &&
                          IsNumericKind(static_cast<FieldKind>(m_colourBy->currentData(kFieldTypeRole).toInt())));
    // Colours from a field leave no room for one colour: it waits, kept, until they go.
    const bool byField = m_colourBy->currentIndex() > 0;
    m_colourLabel->setEnabled(!m_running && !byField);
    m_fillColour->setEnabled(!m_running && !byField);
    m_defaultColour->setEnabled(!m_running && !byField && m_fill.has_value());
}

bool CVantrelDlg::NumberIsMeant() {
    const bool field = m_useField->isChecked();
    const std::optional<NumberTextReading> reading = ReadNumberText(TextBytes(field ? m_scale->text() : m_height->text()));
    if (!reading) return true;
    const QString text = TextFromBytes(reading->text);
    const QString value = QString::fromStdString(reading->value);
    const QString question = field ? tr("The factor %1 is read as %2. Convert anyway?").arg(text, value)
                                   : tr("The height %1 is read as %2. Convert anyway?").arg(text, value);
    return m_questions->Confirm(this, question);
}

void CVantrelDlg::OnConvert() {
    if (m_run) return;
    if (!NumberIsMeant()) return;
    ConversionRequest request;
    request.shpPath = PathBytes(m_shpPath->text());
    request.kmlPath = PathBytes(m_kmlPath->text());
    request.heightText = TextBytes(m_height->text());
    // Empty when nothing is selected.
    request.fieldName = ItemBytes(*m_fields);
    request.scaleText = TextBytes(m_scale->text());
    request.mode = m_useField->isChecked() ? HeightMode::Field : HeightMode::Fixed;
    // At their defaults, the newer controls leave the request as it was without them.
    request.nameField = ItemBytes(*m_names);  // empty for "(none)"
    request.attributes = m_attributes->isChecked();
    request.encoding = m_encoding->currentData().toString().toStdString();  // empty: automatic
    request.colorBy = ItemBytes(*m_colourBy);
    request.timeField = ItemBytes(*m_times);  // empty for "(none)"
    // The fill colour is for colours that do not come from a field.
    if (m_fill && request.colorBy.empty()) request.fillColor = WebColour(*m_fill).toStdString();
    request.classes = m_classes->value();
    request.tiles = IsKmzPath(m_kmlPath->text()) && m_tiles->isChecked();

    // What the dialog says of its own boxes and controls when the run's messages come.
    m_boxesAtOk = DialogBoxes();
    m_boxesAtOk.shpEmpty = m_shpPath->text().isEmpty();
    m_boxesAtOk.kmlEmpty = m_kmlPath->text().isEmpty();
    m_boxesAtOk.noFieldChosen = request.mode == HeightMode::Field && m_fields->currentIndex() < 0;
    for (const auto& [option, control] : m_optionControls) {
        const auto* label = qobject_cast<const QLabel*>(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        m_boxesAtOk.controls.push_back({option, ControlName(label ? label->text() : button->text())});
    }

    m_closeWhenStopped = false;
    ShowRunning(true);
    m_run = std::make_unique<CConversionRun>(
        m_convert, std::move(request), this,
        [this](ConversionOutcome outcome, const std::vector<SinkCall>& calls) { OnConversionEnded(outcome, calls); });
}

void CVantrelDlg::OnStopConversion() {
    if (!m_run || m_run->Stopping()) return;
    m_run->Stop();
    m_stop->setEnabled(false);
    m_progress->setFormat(tr("Cancelling"));
}

void CVantrelDlg::OnProgress() {
    if (!m_run) return;
    WindowMessage message;
    while (m_run->Progress().Take(message)) {
        if (m_run->Stopping()) continue;
        if (message.message == kLoadProgressMessage) {
            m_progress->setFormat(tr("Reading %p%"));
        } else if (message.message == kPrepareProgressMessage) {
            m_progress->setFormat(tr("Sorting %p%"));
        } else if (message.message == kWriteProgressMessage) {
            m_progress->setFormat(tr("Writing %p%"));
        } else {
            continue;
        }
        m_progress->setValue(static_cast<int>(message.wParam > 100 ? 100 : message.wParam));
    }
}

void CVantrelDlg::OnConversionEnded(ConversionOutcome, const std::vector<SinkCall>& calls) {
    if (!m_run) return;
    OnProgress();
    m_run->Wait();  // the conversion has returned: its thread ends at once
    m_run.reset();
    ShowRunning(false);
    if (m_closeWhenStopped) {
        // The user closed the window meanwhile: the run's messages are not wanted any more.
        if (m_busyPointer) QApplication::restoreOverrideCursor();
        m_busyPointer = false;
        QDialog::reject();
        emit ConversionFinished();
        return;
    }
    // The messages come under the busy pointer, as the conversion they belong to.
    ReplayMessages(InDialogTerms(calls, m_boxesAtOk), *m_sink);
    if (m_busyPointer) QApplication::restoreOverrideCursor();
    m_busyPointer = false;
    emit ConversionFinished();
}

void CVantrelDlg::ShowRunning(bool running) {
    if (running) {
        m_focusBeforeRun = focusWidget();
        if (!m_busyPointer) QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyPointer = true;
        m_progress->reset();
        m_progress->setFormat(tr("Reading %p%"));
        m_progressTimer.start();
    } else {
        m_progressTimer.stop();
    }
    m_running = running;
    for (QWidget* input : m_inputs) input->setEnabled(!running);
    EnableDependentControls();
    m_webAddress->setVisible(!running);
    m_progress->setVisible(running);
    m_stop->setEnabled(running);
    m_stop->setVisible(running);
    m_ok->setVisible(!running);
    if (running) {
        m_stop->setFocus();
    } else if (m_focusBeforeRun && m_focusBeforeRun->isEnabled() && m_focusBeforeRun->isVisible()) {
        m_focusBeforeRun->setFocus();
    } else if (m_stop->hasFocus() || !focusWidget()) {
        m_ok->setFocus();
    }
}

void CVantrelDlg::reject() {
    if (m_run) {
        // Closing during a run: stop it, and close once it has stopped.
        m_closeWhenStopped = true;
        OnStopConversion();
        return;
    }
    QDialog::reject();
}

void CVantrelDlg::keyPressEvent(QKeyEvent* event) {
    // Escape during a run cancels the run, as Cancel does, and keeps the dialog.
    if (m_run && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnStopConversion();
        return;
    }
    QDialog::keyPressEvent(event);
}
