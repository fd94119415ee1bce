/*
 * dir_ creates the temporary folder with the object. The constructor sets the variable to its
 * path, overwriting any value, and the destructor unsets it rather than restoring one.
 * ReadSettings and WriteSettings work on one file below Root, and QTemporaryDir removes the folder
 * afterwards.
 */
#pragma once
// Points $XDG_CONFIG_HOME at a fresh temporary folder for one test, so settings never touch the
// user's own.

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempConfigHome {
public:
    // dir_ is constructed before the body runs, so the path already exists when it is exported.
    TempConfigHome() { ::setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1); }
    ~TempConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }

    std::filesystem::path Root() const { return dir_.path().toStdString(); }
    std::filesystem::path SettingsFile() const { return Root() / "n.okavo" / "Pelmora.conf"; }

    // A file not yet written gives an empty string.
    std::string ReadSettings() const {
        std::ifstream in(SettingsFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteSettings(const std::string& content) const {
        // Creates the folders first, since the settings file sits two levels below Root.
        std::filesystem::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile()) << content;
    }

private:
    QTemporaryDir dir_;
};
