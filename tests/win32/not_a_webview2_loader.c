/* A DLL named WebView2Loader.dll that is not one: it exports nothing the
 * program looks for. */
#include <windows.h>

__declspec(dllexport) int not_the_loader_entry(void) { return 0; }
