#pragma once
// Resource numbers of the dialog, its controls and the application icon. The controls carry
// these numbers (property "controlId"; object names such as "edit1000"), so code and tests
// name a control the same way.

// Standard command buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The main dialog and the application icon.
constexpr int IDD_VANTREL_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;

// Controls of the main dialog.
constexpr int IDC_SHP_PATH = 1000;      // edit: path of the .shp file
constexpr int IDC_BROWSE_SHP = 1001;    // push button "..." beside the shapefile path
constexpr int IDC_HEIGHT_FIELD = 1002;  // drop-down list: the height field
constexpr int IDC_KML_PATH = 1003;      // edit: path of the KML document
constexpr int IDC_BROWSE_KML = 1004;    // push button "..." beside the KML path
constexpr int IDC_USE_FIELD = 1005;     // radio button: heights from the field
constexpr int IDC_HEIGHT_VALUE = 1006;  // edit: the fixed height
constexpr int IDC_USE_VALUE = 1007;     // radio button: one fixed height
constexpr int IDC_SCALE = 1008;         // edit: scale factor of the field's values

// Controls the dialog shows while a conversion runs, in place of OK and the web address.
constexpr int IDC_STOP = 1009;      // push button "Cancel": stops the running conversion
constexpr int IDC_PROGRESS = 1010;  // progress bar: the layer's loading, then the writing

// What each placemark carries from its row, the table's encoding, the colours and the archive.
constexpr int IDC_NAME_FIELD = 1011;      // drop-down list: the field of each placemark's name, or "(none)"
constexpr int IDC_ATTRIBUTES = 1012;      // check box "Attributes": every field as ExtendedData
constexpr int IDC_ENCODING = 1013;        // drop-down list: the table's encoding, or "(automatic)"
constexpr int IDC_FILL_COLOUR = 1014;     // push button: one fill colour, shown as a swatch
constexpr int IDC_DEFAULT_COLOUR = 1015;  // push button "Default": back to the default colours
constexpr int IDC_COLOUR_BY = 1016;       // drop-down list: colours by a field, or "(none)"
constexpr int IDC_CLASSES = 1017;         // spin box: classes of a numeric or date field, 2 to 12
constexpr int IDC_TILES = 1018;           // check box "Tiles": a KMZ target cut into tiles
constexpr int IDC_TIME_FIELD = 1019;      // drop-down list: the field of each placemark's time, or "(none)"
