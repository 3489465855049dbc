#pragma once

#include <QString>

// The running executable's full path with symbolic links resolved
// (/proc/self/exe), so files shipped beside it are found through a link too.
QString ExecutablePath();
