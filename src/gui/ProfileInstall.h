#pragma once
// "Install Profile...": the adjusted profile copied into the user's own colour folder, where
// the desktop's colour management (colord, and the programs that read that folder) finds it.

#include <QString>

class QWidget;

namespace vellicor {

class ViewPrompts;

// $XDG_DATA_HOME/icc (~/.local/share/icc by default): the folder colord watches for the user's
// profiles, and where its "import-profile" puts them.
QString UserProfileFolder();

struct InstallResult {
    bool installed = false;
    QString path;     // where the profile was, or would have been, installed
    QString problem;  // why it was not, empty when the user declined replacing a profile
};

// Copies the profile at `path` into UserProfileFolder() under its own name, through a
// temporary file; a profile of that name already there is replaced only when the user agrees.
InstallResult InstallProfile(const QString& path, ViewPrompts* prompts, QWidget* owner);

}  // namespace vellicor
