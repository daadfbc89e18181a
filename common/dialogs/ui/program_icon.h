// A program's own icon on its windows: the title bars and task list of the
// desktop, and the document windows inside the main window.
#pragma once

#include <QIcon>

#include <string>

namespace korvalen {

// The icon the install root ships as share/icons/hicolor/scalable/apps/
// <name>.svg (the one the desktop entry names); a null icon when it is not
// there.
QIcon ProgramIcon(const std::string& name);

// Makes that icon every window's icon; without it Qt's own stays.
void SetProgramIcon(const std::string& name);

} // namespace korvalen
