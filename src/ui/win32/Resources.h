// Resource numbers of the window program.
#pragma once

#define IDI_NDSTOLVANE 1
#define IDB_BACKGROUND 101
#define IDB_CONSOLE 102
#define IDB_HEADER 103
