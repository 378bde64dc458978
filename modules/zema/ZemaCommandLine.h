#pragma once
// The display program's command line, as the client's CIpcProcessZema
// writes it: one mode (-client, -path <folder>, or -remote with -address,
// -port, -login, -fast, -s and -c), then the common options (-monitor,
// -display, -lang, -date, -time, -camera, -position, -qnt_folder,
// -qnt_database), each value in the argument after its name, taken as it
// stands (a folder may begin with '/' or '-').
//
// The parser is strict: an unknown option, a missing value, a number that
// is not a whole decimal number in its range, a second mode or a remote
// start without its address says what is wrong and nothing is taken. The
// password never comes on the command line: "-passw" is refused, the
// program reads it from the parent's pipe.
//
// Plain data, no threads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CZemaCommandLine {
public:
    enum class Mode { None, Client, Path, Remote };

    // Fills the fields from argv[1..]; false with GetError() set when the
    // arguments are not a valid start (the fields are then all unset).
    bool Parse(const std::vector<std::string>& args);
    const std::string& GetError() const { return m_error; }

    Mode GetMode() const { return m_mode; }
    // -path.
    const std::string& GetFolder() const { return m_folder; }
    // -remote.
    const std::string& GetAddress() const { return m_address; }
    int GetPort() const { return m_port; }
    const std::string& GetLogin() const { return m_login; }
    bool IsFast() const { return m_fast; }
    int GetGroupNumber() const { return m_group; }
    int GetConnection() const { return m_connection; }
    // The common options; unset when not given.
    std::optional<int> GetMonitor() const { return m_monitor; }
    std::optional<int> GetDisplayMode() const { return m_display; }
    const std::string& GetLanguage() const { return m_language; }
    std::optional<int> GetDateFormat() const { return m_date; }
    std::optional<int> GetTimeFormat() const { return m_time; }
    std::optional<int> GetCamera() const { return m_camera; }
    std::optional<std::int64_t> GetPosition() const { return m_position; }
    const std::string& GetPlateFolder() const { return m_plateFolder; }
    const std::string& GetPlateDatabase() const { return m_plateDatabase; }

    // One line for the window: the mode and the source.
    std::string DescribeSource() const;

private:
    bool Fail(std::string error);

    std::string m_error;
    Mode m_mode = Mode::None;
    std::string m_folder;
    std::string m_address;
    int m_port = 0;
    std::string m_login;
    bool m_fast = false;
    int m_group = -1;
    int m_connection = -1;
    std::optional<int> m_monitor;
    std::optional<int> m_display;
    std::string m_language;
    std::optional<int> m_date;
    std::optional<int> m_time;
    std::optional<int> m_camera;
    std::optional<std::int64_t> m_position;
    std::string m_plateFolder;
    std::string m_plateDatabase;
};
