#pragma once

// The identifiers of the program's resources, shared by the resource script
// and the code (which is why they are macros).
#define VENDRAL_ICON 1
#define REFRESH_PICTURE 201
#define REFRESH_DISABLED_PICTURE 202
#define REPLACE_PICTURE 203
#define REPLACE_DISABLED_PICTURE 204
#define CLOSE_PICTURE 205
