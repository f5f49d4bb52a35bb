#pragma once
// What the conversion says, put in the dialog's terms before the dialog shows it, and the
// dialog's labels as the user's language marks their keys. The conversion's texts are the
// command line's too, and stay as they are there.
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

#include "app/dialog/conversionrun.h"

// An option of the command line and the control of the dialog that does what it does, by the
// label the user reads ("--tiles" and "Tiles").
struct OptionControl {
    std::string option;
    QString label;
};

// What the dialog knew of its boxes when OK was pressed.
struct DialogBoxes {
    bool shpEmpty = false;      // nothing in the shapefile's box
    bool kmlEmpty = false;      // nothing in the KML file's box
    bool noFieldChosen = false; // heights from a field, and no field chosen in the list
    std::vector<OptionControl> controls;
};

// The calls of a run with the dialog's words: a failure over an empty box gives "the box is
// empty" as its reason, the height field's failure with no field chosen "no field is
// chosen", and an option of the command line named in a warning or reason ("--tiles") is
// named by its control in double quotes ("Tiles"). Every other call stays as it is.
std::vector<SinkCall> InDialogTerms(std::vector<SinkCall> calls, const DialogBoxes& boxes);

// A label's text with its key as the user's language marks it. In Korean, Japanese and
// Chinese the key follows the text in brackets ("SHP File(&S)"), as their own programs do:
// the fonts of those languages give the underline no room beneath the letters. Other
// languages, and a text already in that form or without a key, keep it as it is.
QString MnemonicText(const QString& text, const QLocale& locale);

// The text as the user reads it: the '&' that marks a key left out ("(&S)" as "(S)"), a
// doubled one kept as one.
QString WithoutMnemonic(const QString& text);

// The name of a control by its label, as a sentence names it: without its key, also where
// the key follows the text ("SHP 파일(&S)" as "SHP 파일").
QString ControlName(const QString& label);
