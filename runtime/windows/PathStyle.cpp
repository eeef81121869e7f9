#include "runtime/Path.h"

TPathStyle NativePathStyle() { return TPathStyle::Windows; }
