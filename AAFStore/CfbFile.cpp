#include "AAFStore/CfbFile.h"
