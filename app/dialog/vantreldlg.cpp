#include "app/dialog/vantreldlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QVariant>
#include <iterator>
#include <optional>
#include <string>

#include "app/convert.h"
#include "app/dialog/resource.h"
#include "app/dialog/warningbox.h"
#include "app/fieldlist.h"
#include "platform/codepage.h"

// The icon lives in a resource file of the static library; a static library's resources
// have to be registered by hand (outside any namespace).
static void InitVantrelResources() {
    Q_INIT_RESOURCE(vantrel);
}

namespace {

// The property that carries a control's resource number.
constexpr const char* kControlId = "controlId";

// Dialog template 102: 247 x 108 dialog units.
constexpr int kDialogWidth = 247;
constexpr int kDialogHeight = 108;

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

// Control texts are Unicode in Qt; the library takes paths and names in the locale's
// 8-bit codeset.
std::string ToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toUtf8().toStdString());
}

QString FromAnsi(const std::string& text) {
    std::string utf8;
    AppendAnsiAsUtf8(text, utf8);
    return QString::fromStdString(utf8);
}

// The wait cursor for the length of one conversion.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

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
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_chooser(chooser),
      m_sink(sink) {
    InitVantrelResources();
    m_icon.addFile(QStringLiteral(":/icons/vantrel-48.png"), QSize(48, 48));
    m_icon.addFile(QStringLiteral(":/icons/vantrel.png"), QSize(256, 256));
    if (m_chooser == nullptr) {
        m_ownChooser = std::make_unique<CQtFileChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (m_sink == nullptr) {
        m_ownSink = std::make_unique<CWarningBoxSink>(this);
        m_sink = m_ownSink.get();
    }
    CreateControls();
    OnInitDialog();
}

CVantrelDlg::~CVantrelDlg() = default;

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
    const auto button = [&](int id, const char* text, const QRect& rect) {
        auto* b = Place(new QPushButton(QString::fromUtf8(text), this), id, rect);
        // No button is the default: Enter does not press OK, nor any other button.
        b->setAutoDefault(false);
        b->setDefault(false);
        named(b, "button", id);
        return b;
    };
    const auto radio = [&](int id, const QRect& rect) {
        auto* r = Place(new QRadioButton(QStringLiteral("Use"), this), id, rect);
        // Radio buttons take no tab stop; a click still focuses them.
        r->setFocusPolicy(Qt::ClickFocus);
        // 23 units hold the indicator and "Use" in the template's font; with a wider
        // substitute font the button grows to the right rather than clip its text.
        if (r->sizeHint().width() > r->width()) r->resize(r->sizeHint().width(), r->height());
        named(r, "radio", id);
        return r;
    };
    const auto label = [&](const char* text, const QRect& rect) {
        auto* l = Place(new QLabel(QString::fromUtf8(text), this), 0, rect);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // As with the radio buttons: a wider substitute font must not cut the text off.
        if (l->sizeHint().width() > l->width()) l->resize(l->sizeHint().width(), l->height());
        return l;
    };

    // In template order, which is the tab order.
    m_shpPath = edit(IDC_SHP_PATH, QRect(59, 12, 159, 13), Qt::AlignLeft);
    m_fields = Place(new QComboBox(this), IDC_HEIGHT_FIELD, QRect(59, 28, 98, 13));
    named(m_fields, "combo", IDC_HEIGHT_FIELD);
    m_fields->setEditable(false);
    m_height = edit(IDC_HEIGHT_VALUE, QRect(59, 45, 32, 13), Qt::AlignRight);
    m_kmlPath = edit(IDC_KML_PATH, QRect(59, 62, 159, 13), Qt::AlignLeft);
    QPushButton* ok = button(IDOK, "OK", QRect(163, 85, 38, 16));
    QPushButton* close = button(IDCANCEL, "Close", QRect(202, 85, 38, 16));
    m_useField = radio(IDC_USE_FIELD, QRect(195, 32, 23, 8));
    m_useValue = radio(IDC_USE_VALUE, QRect(94, 47, 23, 8));
    QPushButton* browseShp = button(IDC_BROWSE_SHP, "...", QRect(219, 10, 14, 16));
    label("SHP File", QRect(27, 14, 29, 8));
    auto* frame = Place(new QGroupBox(this), 0, QRect(6, 3, 234, 79));
    label("Height Fileds", QRect(13, 31, 42, 8));
    label("KML File", QRect(26, 65, 29, 8));
    QPushButton* browseKml = button(IDC_BROWSE_KML, "...", QRect(219, 60, 14, 16));
    label("Height Value", QRect(14, 47, 44, 8));
    label("https://vantrel.example", QRect(7, 89, 95, 9));
    label("x", QRect(162, 33, 9, 8));
    m_scale = edit(IDC_SCALE, QRect(169, 30, 18, 13), Qt::AlignHCenter);

    // The frame only draws around the rows: it lies beneath them and lets clicks through.
    frame->lower();
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The tab stops in template order; the radio buttons have none.
    QWidget* const tabStops[] = {m_shpPath, m_fields, m_height, m_kmlPath, ok,
                                 close,     browseShp, browseKml, m_scale};
    for (std::size_t i = 1; i < std::size(tabStops); ++i) {
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    }

    // The message map.
    connect(m_useValue, &QRadioButton::clicked, this, &CVantrelDlg::OnUseValue);
    connect(m_useField, &QRadioButton::clicked, this, &CVantrelDlg::OnUseField);
    connect(browseShp, &QPushButton::clicked, this, &CVantrelDlg::OnBrowseShp);
    connect(m_shpPath, &QLineEdit::textChanged, this, &CVantrelDlg::OnShpPathChanged);
    connect(browseKml, &QPushButton::clicked, this, &CVantrelDlg::OnBrowseKml);
    connect(ok, &QPushButton::clicked, this, &CVantrelDlg::OnConvert);
    // Close has no handler of its own: it ends the dialog as Escape does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool CVantrelDlg::OnInitDialog() {
    setWindowIcon(m_icon);
    m_height->setText(QStringLiteral("0"));
    m_useValue->setChecked(true);
    m_scale->setText(QStringLiteral("1"));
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
    if (const std::optional<QString> path = m_chooser->OpenShp(this)) {
        m_shpPath->setText(*path);  // refills the field list through textChanged
    }
}

void CVantrelDlg::OnBrowseKml() {
    if (const std::optional<QString> path = m_chooser->SaveKml(this)) m_kmlPath->setText(*path);
}

void CVantrelDlg::OnShpPathChanged() {
    m_fields->clear();
    const FieldListing listing = ListHeightFields(ToAnsi(m_shpPath->text()));
    for (const std::string& name : listing.names) m_fields->addItem(FromAnsi(name));
    // Adding to an empty list selects its first item; the user picks the field.
    m_fields->setCurrentIndex(-1);
}

void CVantrelDlg::OnConvert() {
    ConversionRequest request;
    request.shpPath = ToAnsi(m_shpPath->text());
    request.kmlPath = ToAnsi(m_kmlPath->text());
    request.heightText = ToAnsi(m_height->text());
    request.fieldName = ToAnsi(m_fields->currentText());  // empty when nothing is selected
    request.scaleText = ToAnsi(m_scale->text());
    request.mode = m_useField->isChecked() ? HeightMode::Field : HeightMode::Fixed;

    const WaitCursor wait;
    RunConversion(request, *m_sink);
}
