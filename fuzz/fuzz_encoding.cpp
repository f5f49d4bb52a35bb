// The names an encoding is given by, the user's or a .cpg's, over arbitrary bytes: a name is
// one of the known list or none, never what iconv would make of a name of no letters or
// digits (the locale's own codeset); the answer names itself again and decodes to valid
// UTF-8; a .cpg that names none is passed over the same way under every locale, shown as
// printable text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzcase.h"
#include "platform/textcheck.h"
#include "platform/textdecoder.h"
#include "spatial/tableencoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = EncodingFromName(text);
    if (!name.empty()) {
        if (name.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
            fuzzcase::Fail("an encoding name of no letter or digit: " + name);
        if (EncodingFromName(name) != name) fuzzcase::Fail("an encoding that does not name itself: " + name);
        CTextDecoder decoder(name);
        if (!decoder.Usable()) fuzzcase::Fail("an encoding iconv does not know: " + name);
        std::string decoded;
        decoder.Append(text, decoded);
        if (!IsValidUtf8(decoded)) fuzzcase::Fail("text decoded to no UTF-8 in " + name);
    }

    fuzzcase::Workspace& workspace = fuzzcase::Workspace::Get();
    const std::string cpg = workspace.File("case.cpg");
    if (!fuzzcase::WriteFile(cpg, text)) fuzzcase::Fail("cannot write " + cpg);
    const TableEncoding utf8 = ResolveTableEncoding("", cpg, nullptr, "UTF-8", "C.UTF-8");
    const TableEncoding ascii = ResolveTableEncoding("", cpg, nullptr, "ANSI_X3.4-1968", "ko_KR.UTF-8");
    if (utf8.name != ascii.name || utf8.source != ascii.source) fuzzcase::Fail("a .cpg read apart by the locale");
    if (!name.empty() && text.size() <= 256 && utf8.name != name) fuzzcase::Fail("a .cpg of a known name passed over");
    for (const char c : utf8.unknownCpg) {
        if (c < 0x20 || c > 0x7E) fuzzcase::Fail("a .cpg shown with a byte that is no printable ASCII");
    }
    if (utf8.unknownCpg.size() > 43) fuzzcase::Fail("a .cpg shown too long");
    if (!utf8.unknownCpg.empty() && utf8.source.find(utf8.unknownCpg) == std::string::npos)
        fuzzcase::Fail("a .cpg passed over without saying so");
    workspace.Clean();
    return 0;
}
