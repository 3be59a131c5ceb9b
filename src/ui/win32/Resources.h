// Resource numbers of the window program.
#pragma once

#define IDI_NDSTOLVANE 1
// The pictures as PNG files (RCDATA), each at 100 % and at 200 %.
#define IDP_BACKGROUND 101
#define IDP_BACKGROUND_2X 102
#define IDP_CONSOLE 103
#define IDP_CONSOLE_2X 104
#define IDP_HEADER 105
#define IDP_HEADER_2X 106
