/*
 * Checks the readers of zure.ini and the CIniFile class below them by writing small ini files and
 * comparing what comes back. A table of keys with their defaults drives the first two tests
 * through ReadInt, once with nothing to find and once with a distinct number for each key of a
 * section. The later tests cover number parsing, the server instance, the processor type, the
 * program path and the limits on long values. The tests write their files through the fixture's
 * WriteZureIni or m_program, and a file stays in force until the test writes the next one.
 */
#include "framework/ZureIni.h"

#include "framework/IniFile.h"
#include "framework/tests/SettingsTestEnv.h"

namespace {

class ZureIni : public SettingsTest {};

// Every key the programs read, with its reader, its default, and a value
// set in zure.ini.
struct Reader {
    // The section also decides which reader function ReadInt calls for the key.
    const char* section;
    const char* key;
    int defaultValue;
};

// Within a section the order of rows matters: EveryReaderGivesTheFilesValue numbers the keys in
// table order, once when writing and again when checking. A default must not equal the number its
// key gets there (1000, 1001, ...), or a reader that ignores the file would still pass.
const Reader kIntReaders[] = {
    {"ZEMC", "video_threads", 0},
    {"ZEMC", "network_sync_video", 1},
    {"ZEMC", "network_video_queue_size", 50},
    {"ZEMC", "MONITOR2", 0},
    {"ZEMC", "display.spot_monitor.monitor", 0},
    {"ZEMC", "display.spot_monitor.mode", 0},
    {"ZEMC", "display.spot_monitor.min_time_sec", 1},
    {"ZEMC", "display.spot_monitor.max_time_sec", 5},
    {"ZEMC", "server_events.show_all_servers", 1},
    {"ZEMC", "session_timeout_sec", 10},
    {"ZEMC", "display.multihead_gdi", 0},
    {"ZEMC", "display.refresh_interval", 0},
    {"ZEMC", "multiserver.io.show_first_only", 0},
    {"ZEMC", "menu_about_help", 1},
    {"ZEMC", "snapshot", 1},
    {"ZEMC", "enlarge_camera_on_monitor", -1},
    {"ZEMC", "emap.export_old_format", 0},
    {"ZURE", "zure.instance", -1},
    {"ZURE", "enable_display_when_shell", 0},
    {"ZURE", "joystick_resolution", 10},
    {"ZURE", "auto_camera_fix", 1},
    {"ZURE", "joystick_always", 0},
    {"ZURE", "joystick_timer", 100},
    {"ZURE", "auto_camera_select", 1},
    {"ZURE", "auto_camera_select_timeout_ms", 2000},
    {"ZURE", "display.cell.size.x", 150},
    {"ZURE", "display.cell.size.y", 15},
    {"ZURE", "display.font.size.1", 15},
    {"ZURE", "display.font.size.2", 15},
    {"ZURE", "display.font.size.3", 18},
    {"ZURE", "snapshot.scale_always", 0},
    {"HARDWARE", "force_processor", 0},
    {"HARDWARE", "max_processor", 0},
    {"ZEMX_MODULE_ARCH", "INDEX_MIN_FREE_SPACE_MB", 1500},
    {"ZEMX_MODULE_ARCH", "MAX_LOCATION_SIZE_MB", 1048576},
};

// ZEMC and ZURE have readers of their own that take only the key. The other sections go through
// the general reader, which is given the file and the section by name.
int ReadInt(const Reader& r)
{
    if (std::string(r.section) == "ZEMC")
        return GetZureClientInt(r.key, r.defaultValue);
    if (std::string(r.section) == "ZURE")
        return GetZureServerInt(r.key, r.defaultValue);
    return GetIniInt("zure.ini", r.section, r.key, r.defaultValue);
}

TEST_F(ZureIni, EveryReaderGivesItsDefaultWithoutTheFileSectionOrKey)
{
    // Four ways for a key to be absent: no file, an empty file, sections without keys, and a key
    // under a foreign section. The null entry has to come first, because a file written by a later
    // round stays in place. In the last one snapshot=7 under [OTHER] must not reach [ZEMC], where
    // the default 1 is still expected.
    const char* files[] = {nullptr, "", "[ZEMC]\n[ZURE]\n[HARDWARE]\n[ZEMX_MODULE_ARCH]\n", "[OTHER]\nsnapshot=7\n"};
    for (const char* file : files) {
        if (file)
            WriteZureIni(file);
        for (const Reader& r : kIntReaders)
            EXPECT_EQ(ReadInt(r), r.defaultValue) << r.section << "/" << r.key << " file: " << (file ? file : "none");
        std::string font;
        GetZureServerString(font, "display.font.name.3", "Lucida Console");
        EXPECT_EQ(font, "Lucida Console");
    }
}

TEST_F(ZureIni, EveryReaderGivesTheFilesValue)
{
    std::string text;
    const char* sections[] = {"ZEMC", "ZURE", "HARDWARE", "ZEMX_MODULE_ARCH"};
    for (const char* section : sections) {
        text += std::string("[") + section + "]\n";
        // Numbering restarts in each section, so the first ZEMC key and the first ZURE key both
        // get 1000. The reading loop below restarts n in the same way and has to stay in step with
        // this one.
        int n = 0;
        for (const Reader& r : kIntReaders)
            if (std::string(r.section) == section)
                text += std::string(r.key) + "=" + std::to_string(1000 + (n++)) + "\n";
        // The blanks around the equals sign and at the end of the line are there to be trimmed:
        // the test expects exactly "Courier New".
        if (std::string(section) == "ZURE")
            text += "display.font.name.1 = Courier New \n";
    }
    WriteZureIni(text);
    for (const char* section : sections) {
        int n = 0;
        for (const Reader& r : kIntReaders) {
            if (std::string(r.section) == section) {
                EXPECT_EQ(ReadInt(r), 1000 + (n++)) << r.section << "/" << r.key;
            }
        }
    }
    std::string font;
    GetZureServerString(font, "display.font.name.1", "Tahoma");
    EXPECT_EQ(font, "Courier New");
    // The file sets only font name 1, so name 2 shows that one present key does not disturb the
    // default of its neighbour.
    GetZureServerString(font, "display.font.name.2", "Tahoma");
    EXPECT_EQ(font, "Tahoma");
}

TEST_F(ZureIni, IntegersFollowTheSystemReader)
{
    // Each default differs from the expected result, so a fall back to the default would show.
    // Leading digits count and the rest is dropped (12abc gives 12), and a blank before the sign
    // is skipped (" -3" gives -3).
    WriteZureIni("[ZEMC]\nsnapshot=abc\nvideo_threads=12abc\nsession_timeout_sec= -3\n");
    EXPECT_EQ(GetZureClientInt("snapshot", 1), 0) << "a present key that is no number gives 0";
    EXPECT_EQ(GetZureClientInt("video_threads", 0), 12);
    EXPECT_EQ(GetZureClientInt("session_timeout_sec", 10), -3);
}

TEST_F(ZureIni, ServerInstanceFromTheIniOrTheFolder)
{
    // A value in the ini wins over the folder and is brought into 0 to 3: 9 gives 3 and -5 gives
    // 0. Without one, the digit that ends the folder name counts, less one: TALVERONISKA4 gives 3.
    // Names in lower case, with the digit 5 or of another form give 0.
    struct Case {
        const char* ini;
        const char* folder;
        int instance;
    } cases[] = {
        {"zure.instance=2", "/opt/anything", 2},
        {"zure.instance=9", "/opt/anything", 3},
        {"zure.instance=-5", "/opt/anything", 0},
        {"zure.instance=1", "/opt/TALVERONISKA4", 1},
        {"", "/opt/TALVERONISKA2", 1},
        {"", "/opt/TALVERONISKA3", 2},
        {"", "/opt/TALVERONISKA4", 3},
        {"", "/opt/talveroniska3", 0},
        {"", "/opt/TALVERONISKA5", 0},
        {"", "/x", 0},
    };
    for (const Case& c : cases) {
        // The ini file sits in the test's folder; the folder's name is what
        // the instance is read from when the ini has none.
        const std::string folder = m_program.Path() + c.folder;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/zure.ini") << "[ZURE]\n" << c.ini << "\n";
        // Makes the new folder the program's folder, so that both its zure.ini and its name are
        // what GetServerInstance sees.
        SetProgramFolderOverride(folder);
        EXPECT_EQ(GetServerInstance(), c.instance) << c.ini << " in " << c.folder;
    }
}

TEST_F(ZureIni, ProcessorTypeFromOverrideDetectionAndCap)
{
    // Zero in force_processor leaves the choice to detection, whose result depends on the machine.
    // The checks that rely on it are therefore built for x86-64 only.
    WriteZureIni("[HARDWARE]\nforce_processor=0\nmax_processor=5\n");
#if defined(__x86_64__)
    EXPECT_EQ(InitProcessorType("zure.ini"), 5) << "SSE2 gives 6, capped at 5";
    m_program.Write("none.ini", "");
    EXPECT_EQ(InitProcessorType("none.ini"), 6);
#endif
    WriteZureIni("[HARDWARE]\nforce_processor=2\n");
    EXPECT_EQ(InitProcessorType("zure.ini"), 2);
    // InitProcessorType keeps its result, and GetProcessorType hands out the value of the latest
    // call.
    EXPECT_EQ(GetProcessorType(), 2);
    WriteZureIni("[HARDWARE]\nforce_processor=7\nmax_processor=6\n");
    EXPECT_EQ(InitProcessorType("zure.ini"), 6);
}

TEST_F(ZureIni, ProgramPathAndFolder)
{
    SetProgramFolderOverride(std::string());
    std::string path, folder;
    GetProgramPath(path);
    GetProgramFolder(folder);
    ASSERT_FALSE(path.empty());
    // rfind with position 0 tests only the start of the string, so this says that the path begins
    // with the folder. The last check finds no further separator, which leaves just the file name
    // after the folder.
    EXPECT_EQ(path.rfind(folder, 0), 0u);
    EXPECT_EQ(path[folder.size()], '/') << "the folder has no trailing separator";
    EXPECT_EQ(path.find('/', folder.size() + 1), std::string::npos);
}

TEST_F(ZureIni, IniFileReadsWholeSections)
{
    // The lines cover one rule each: keys that differ only in case, a second equals sign, an empty
    // value, an empty key, a line without an equals sign, and a repeated key.
    const std::string file = m_program.Write(
        "pattern.ini", "[AREA]\nA=1\na=b=c\nempty=\n=start\nnoequals\nA=2\n[Second]\nk=v\n[AREA2]\n");
    CIniFile ini(file);
    CIniSection map;
    // An entry from before the call shows that ReadSection empties the map first instead of
    // merging into it.
    map.SetAt("stale", "x");
    EXPECT_TRUE(ini.ReadSection("AREA", map));
    EXPECT_FALSE(map.Has("stale"));
    std::string v;
    EXPECT_TRUE(map.Lookup("a", v));
    // The line is split at its first equals sign, so "a=b=c" gives key a and value "b=c". Key A is
    // looked up separately and has its own value, so case counts.
    EXPECT_EQ(v, "b=c");
    EXPECT_TRUE(map.Lookup("A", v));
    EXPECT_EQ(v, "2") << "a later line wins";
    EXPECT_FALSE(map.Has("empty"));
    EXPECT_FALSE(map.Has(""));
    EXPECT_FALSE(map.Has("noequals"));

    EXPECT_FALSE(ini.ReadSection("AREA2", map)) << "an empty section";
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(ini.ReadSection("missing", map));
    EXPECT_FALSE(CIniFile(m_program.Path() + "/missing.ini").ReadSection("AREA", map));

    std::vector<std::string> names{"stale"};
    ini.ReadSectionNames(names);
    // Names come in file order, the empty AREA2 included, although ReadSection returns false for
    // it. The old content of the vector is dropped, even when the file is missing.
    EXPECT_EQ(names, (std::vector<std::string>{"AREA", "Second", "AREA2"}));
    CIniFile(m_program.Path() + "/missing.ini").ReadSectionNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ZureIni, IniFileStringsAndIntegers)
{
    const std::string file = m_program.Write("a.ini", "[S]\nname = value with blanks \nn=42\nlong=" +
                                                          std::string(2000, 'x') + "\n");
    CIniFile ini(file);
    std::string v;
    ini.GetString(v, "S", "name", "d");
    EXPECT_EQ(v, "value with blanks");
    ini.GetString(v, "S", "missing", "d");
    EXPECT_EQ(v, "d");
    ini.GetString(v, "S", "long", "d");
    // GetString cuts a value of 2000 characters down to 1023 instead of failing or giving the
    // default.
    EXPECT_EQ(v.size(), 1023u);
    EXPECT_EQ(ini.GetInt("S", "n", 0), 42);
    EXPECT_EQ(ini.GetInt("S", "missing", 9), 9);
}

TEST_F(ZureIni, LongSectionLinesAreSkipped)
{
    // The two values sit on either side of the limit: 1023 characters are kept, 1024 are not.
    // ReadSection leaves the whole entry out, whereas GetString shortens a long value.
    const std::string file =
        m_program.Write("b.ini", "[S]\nok=" + std::string(1023, 'v') + "\ntoo=" + std::string(1024, 'v') + "\n");
    CIniSection map;
    EXPECT_TRUE(CIniFile(file).ReadSection("S", map));
    EXPECT_TRUE(map.Has("ok"));
    EXPECT_FALSE(map.Has("too"));
}

} // namespace
