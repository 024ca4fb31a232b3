// Loaded with LD_PRELOAD: the answer of the first g_bus_get asked for by
// the library whose file name contains KAVRI_LATE_BUS_CALLER reaches it
// KAVRI_LATE_BUS_MS (default 2000) ms late; every other call keeps its
// pace. GIO's own requests, such as the one behind g_bus_watch_name, bind
// inside GIO and never come here, so a library that watches a bus name and
// asks for its connection at the same time sees the name first: the order a
// busy machine can give by chance, given every time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gio/gio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*BusGet)(GBusType, GCancellable*, GAsyncReadyCallback, gpointer);

typedef struct {
    GAsyncReadyCallback callback;
    gpointer data;
    GObject* source;
    GAsyncResult* result;
} Late;

static guint late_ms(void) {
    const char* text = getenv("KAVRI_LATE_BUS_MS");
    return text ? (guint)strtoul(text, NULL, 10) : 2000;
}

static gboolean is_late_caller(const void* address) {
    static gboolean done;
    const char* caller = getenv("KAVRI_LATE_BUS_CALLER");
    Dl_info info;
    if (done || !caller || !dladdr(address, &info) || !info.dli_fname || !strstr(info.dli_fname, caller))
        return FALSE;
    done = TRUE;
    return TRUE;
}

static gboolean deliver(gpointer pointer) {
    Late* late = pointer;
    late->callback(late->source, late->result, late->data);
    g_object_unref(late->result);
    g_free(late);
    return G_SOURCE_REMOVE;
}

static void hold(GObject* source, GAsyncResult* result, gpointer pointer) {
    Late* late = pointer;
    late->source = source;
    late->result = g_object_ref(result);
    g_timeout_add(late_ms(), deliver, late);
}

void g_bus_get(GBusType bus_type, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    static BusGet real;
    if (!real) real = (BusGet)dlsym(RTLD_NEXT, "g_bus_get");
    if (!is_late_caller(__builtin_return_address(0))) {
        real(bus_type, cancellable, callback, data);
        return;
    }
    Late* late = g_new0(Late, 1);
    late->callback = callback;
    late->data = data;
    real(bus_type, cancellable, hold, late);
}
