#pragma once
// The folder a tileset is written into, replaced whole: the new tileset goes into a
// temporary folder beside it (in the same parent, so on the same file system) and is swapped
// in when every file is written, with the old folder's contents exchanged for the new in one
// step (renameat2 RENAME_EXCHANGE) where the file system can, else by two renames. A failed
// or cancelled run removes the temporary folder and leaves the older tileset as it was.
//
// Only a folder that is absent, empty, or holds an earlier tileset (its tileset.json and
// .glb files) is replaced: a folder with anything else in it is refused. A run that was killed
// leaves its temporary folder behind; the next run to the same folder removes it.
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

// True when the path names a tileset: its file name ends in "tileset.json", any case.
bool IsTilesetPath(const std::string& path);

class CTilesetFolder {
public:
    CTilesetFolder() = default;
    // Abandons what was not committed.
    ~CTilesetFolder();
    CTilesetFolder(const CTilesetFolder&) = delete;
    CTilesetFolder& operator=(const CTilesetFolder&) = delete;

    // Checks the folder of target (a tileset path) and makes the temporary folder. False
    // with FailureReason when the folder cannot be replaced or the temporary one made.
    bool Open(const std::string& target);
    // The target's own file name ("tileset.json" as the user spelt it).
    const std::string& TilesetName() const { return m_name; }

    // Writes a file of the new tileset; any thread. False (and FailureReason) when it could
    // not be written; the run must then be abandoned.
    bool WriteFile(const std::string& name, std::string_view bytes);
    // The same, for a file in pieces, one after the other.
    bool WriteFile(const std::string& name, std::initializer_list<std::string_view> pieces);
    // Puts the new tileset in the folder's place and removes the old one. False with
    // FailureReason when it could not be swapped in; the older tileset is then kept.
    bool Commit();
    // Removes the temporary folder and everything in it.
    void Abandon();

    const std::string& FailureReason() const { return m_reason; }

private:
    bool Fail(const std::string& reason);

    std::string m_folder;     // the folder to replace, as an absolute path
    std::string m_name;       // the tileset file's name
    std::string m_temporary;  // the new tileset while it is written; empty when none
    bool m_folderExists = false;
    std::mutex m_mutex;  // over m_reason, for writes from several threads
    std::string m_reason;
};
