// SPDX-License-Identifier: Apache-2.0
// A stand-in library for the window tests: it offers one export, SendTemplateData_Net,
// answering 5 (a result the real library never gives), and nothing else.
#include "tavex.h"

extern "C" TAVEX_API int TAVEX_CALL SendTemplateData_Net(const char*, int) { return 5; }
