#pragma once
// A home of the test process's own, so that what the window remembers (its settings, its
// recent profiles, the user's colour folder) is neither the user's nor another test's that
// runs at the same time.

#include <QByteArray>
#include <QStandardPaths>
#include <QtGlobal>

#include "fixtures/TempDir.h"

namespace vellicor::guitest {

// Call first in initTestCase, before anything reads a setting.
inline void UseOwnHome() {
    static fixtures::TempDir home;
    const QByteArray path = QByteArray::fromStdString(home.path().string());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    QStandardPaths::setTestModeEnabled(true);
}

}  // namespace vellicor::guitest
