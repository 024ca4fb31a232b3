// The tray icon through libayatana-appindicator (StatusNotifierItem with a
// dbusmenu export, or the XEmbed tray when no host is watching).
#include "tray.h"

#include "window_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>
#include <filesystem>

namespace kavri::platform {

namespace {

struct Tray {
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;
    TrayHandlers handlers;
    std::filesystem::path icon_folder; // a private copy of the window icon
};

Tray& tray()
{
    static Tray t;
    return t;
}

// The indicator takes its icon by theme name or by file, and the window
// icon is pixels built into the program: it is written once as a PNG into
// a private folder that is removed when the program ends.
std::string icon_file()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(default_window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 default_window_icon_size, default_window_icon_size,
                                                 default_window_icon_size * 4, nullptr, nullptr);
    std::string path;
    GError* error = nullptr;
    if (char* folder = g_dir_make_tmp("kavri-tray-XXXXXX", &error)) {
        tray().icon_folder = folder;
        g_free(folder);
        const auto file = tray().icon_folder / "kavri.png";
        if (gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr))
            path = file;
    }
    if (error)
        g_error_free(error);
    g_object_unref(pixbuf);
    return path.empty() ? "application-x-executable" : path;
}

void remove_icon_folder()
{
    std::error_code ignored;
    if (!tray().icon_folder.empty())
        std::filesystem::remove_all(tray().icon_folder, ignored);
}

void on_item_activate(GtkMenuItem* item, gpointer)
{
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kavri-item-id"));
    if (id && tray().handlers.on_menu_click)
        tray().handlers.on_menu_click(id);
}

GtkWidget* build_menu(const std::vector<TrayMenuItem>& items, GtkWidget** middle_click_target)
{
    GtkWidget* menu = gtk_menu_new();
    for (const auto& entry : items) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        if (!entry.children.empty()) {
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.children, middle_click_target));
        } else {
            g_object_set_data_full(G_OBJECT(item), "kavri-item-id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), nullptr);
            if (entry.id == tray().handlers.middle_click_item_id)
                *middle_click_target = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    return menu;
}

} // namespace

std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu,
                                               const TrayHandlers& handlers)
{
    auto& t = tray();
    const bool first = t.indicator == nullptr;
    if (first)
        t.handlers = handlers;

    GtkWidget* middle_click_target = nullptr;
    GtkWidget* new_menu = build_menu(menu, &middle_click_target);
    gtk_widget_show_all(new_menu);

    if (first) {
        t.indicator = app_indicator_new("main_tray", icon_file().c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (t.indicator == nullptr) {
            gtk_widget_destroy(new_menu);
            remove_icon_folder();
            return std::unexpected("the tray icon could not be created");
        }
        std::atexit(remove_icon_folder);
    }
    app_indicator_set_menu(t.indicator, GTK_MENU(new_menu));
    app_indicator_set_secondary_activate_target(t.indicator, middle_click_target);
    if (first)
        app_indicator_set_status(t.indicator, APP_INDICATOR_STATUS_ACTIVE);

    // The indicator drops its reference to the old menu, but a GtkMenu also
    // belongs to its own popup window and lives on until destroyed.
    if (t.menu)
        gtk_widget_destroy(t.menu);
    t.menu = new_menu;
    return {};
}

} // namespace kavri::platform
