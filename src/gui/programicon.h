#pragma once

// The program's icon on its windows (the title bar, the task bar): the PNGs rendered from
// the SVG at build time, in the sizes the window system asks for. An SVG icon here would load
// the SVG libraries at every start, before the window could show.
void setProgramIcon();
