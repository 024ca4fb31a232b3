// The tray icon through libayatana-appindicator (StatusNotifierItem with a
// dbusmenu export, or the XEmbed tray when no host is watching).
#include "tray.h"

#include "installation.h"
#include "product.h"
#include "window_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

namespace kavri::platform {

namespace {

struct Tray {
    AppIndicator* indicator = nullptr;
    TrayActions actions;
};

Tray& tray() {
    static Tray t;
    return t;
}

// The indicator takes its icon by theme name or by file, and the window
// icon is pixels built into the program: they are written as a PNG into the
// user's runtime folder (the cache folder where there is none), one file
// that every start rewrites and a later start finds again.
std::string icon_file() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(default_window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 default_window_icon_size, default_window_icon_size,
                                                 default_window_icon_size * 4, nullptr, nullptr);
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "kavri";
    const auto file = folder / "tray-icon.png";
    gchar* png = nullptr;
    gsize size = 0;
    bool written = false;
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0 &&
        gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr))
        written = g_file_set_contents(file.c_str(), png, static_cast<gssize>(size), nullptr);
    g_free(png);
    g_object_unref(pixbuf);
    return written ? file.string() : "application-x-executable";
}

void on_item_activate(GtkMenuItem* item, gpointer) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kavri-item-id"));
    if (id) run_tray_menu_item(id, tray().actions);
}

// The indicator opens the menu on a left click and reports no click of its
// own on the icon; its one other gesture, the middle click, runs a menu
// item, so the item that toggles the window is that item.
GtkWidget* build_menu(const std::vector<TrayMenuItem>& items, GtkWidget** middle_click_target) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& entry : items) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        if (!entry.children.empty()) {
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.children, middle_click_target));
        } else {
            g_object_set_data_full(G_OBJECT(item), "kavri-item-id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), nullptr);
            if (entry.id == tray_toggle_id) *middle_click_target = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    return menu;
}

} // namespace

std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu,
                                               const TrayActions& actions) {
    auto& t = tray();
    const bool first = t.indicator == nullptr;

    if (first) {
        // Installed, the icon goes by its theme name, so that the tray host
        // draws it at the size its panel wants; the prefix's icon folder is
        // named too, for a prefix outside the host's icon search path. A
        // build folder has no theme icon and keeps the file.
        const auto prefix = install_prefix();
        const std::string icon = prefix ? std::string(application_id) : icon_file();
        t.indicator = app_indicator_new("main_tray", icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (t.indicator == nullptr) return std::unexpected("the tray icon could not be created");
        if (prefix) app_indicator_set_icon_theme_path(t.indicator, (*prefix / "share/icons").c_str());
        t.actions = actions;
    }
    GtkWidget* middle_click_target = nullptr;
    GtkWidget* new_menu = build_menu(menu, &middle_click_target);
    gtk_widget_show_all(new_menu);
    // The indicator takes the new menu's floating reference and drops the
    // old menu, which goes with it.
    app_indicator_set_menu(t.indicator, GTK_MENU(new_menu));
    app_indicator_set_secondary_activate_target(t.indicator, middle_click_target);
    if (first) app_indicator_set_status(t.indicator, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

} // namespace kavri::platform
