#include "app/dialog/localtext.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cstddef>

#include "common/fileutil.h"
#include "platform/codepage.h"
#include "platform/textcheck.h"

namespace {

// How much of the path exists, counted in components so that two spellings of one path
// compare: all of them when it does, else the number before the last folder that does
// (0 when none). '/' never occurs inside a multibyte character of a locale's codeset.
std::size_t ExistingComponents(const std::string& path) {
    std::size_t slashes = 0;
    for (const char c : path) slashes += c == '/' ? 1 : 0;
    if (FileExists(path)) return slashes + 1;
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1), --slashes) {
        if (FileExists(path.substr(0, slash))) return slashes;
    }
    return 0;
}

}  // namespace

std::string PathBytes(const QString& path) {
    const QByteArray encoded = path.toUtf8();
    const std::string utf8(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    if (LocaleIsUtf8() || IsAscii(utf8)) return utf8;
    const std::string local = Utf8ToAnsi(utf8);
    std::string back;
    AppendAnsiAsUtf8(local, back);
    if (back != utf8) return utf8;  // the codeset cannot spell it: only UTF-8 can
    return ExistingComponents(utf8) > ExistingComponents(local) ? utf8 : local;
}

std::string TextBytes(const QString& text) { return Utf8ToAnsi(text.toUtf8().toStdString()); }

QString TextFromCodeset(const std::string& text) {
    std::string utf8;
    AppendAnsiAsUtf8(text, utf8);
    return QString::fromStdString(utf8);
}

QString TextFromBytes(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArray::fromStdString(bytes));
    if (!utf8.hasError()) return text;
    return TextFromCodeset(bytes);
}
