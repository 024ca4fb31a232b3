// The tray icon through libayatana-appindicator (StatusNotifierItem with a
// dbusmenu export, or the XEmbed tray when no host is watching).
#include "platform/tray.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/installation.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/window_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::platform {

namespace {

// One menu of the tray: the items it shows and, once built, their widgets.
// A submenu holds only its first item until it is about to open (the tray
// host asks for that before it shows it; the first item is what tells the
// host that there is a submenu at all), so that a long snippet list costs
// nothing until somebody looks at it, and a change to it costs only its
// changed items afterwards.
struct MenuLevel {
    GtkWidget* menu = nullptr; // owned by its item, or by the indicator
    GtkWidget* item = nullptr; // the item that opens it; none for the top
    std::vector<TrayMenuItem> items;
    bool built = false; // every item has its widget, not only the first
    // Each built item's widget, and for a submenu item the level it opens;
    // these are the first items of `items`.
    std::vector<GtkWidget*> widgets;
    std::vector<std::unique_ptr<MenuLevel>> submenus;
};

struct TrayState {
    GObjectOwned<AppIndicator> indicator;
    TrayActions actions;
    MenuLevel top;
    GtkWidget* middle_click_target = nullptr;
    // How the indicator is made, for when it has to be made again.
    std::string icon;
    std::optional<std::filesystem::path> icon_theme_folder;
    // The tray host's bus name as this program sees it, and the check that
    // the indicator reached the host once it appeared.
    guint host_watch = 0;
    bool host_present = false;
    guint registration_check = 0;
    int remade_for_this_host = 0;
    bool remaking_logged = false;
};

TrayState& state() {
    static TrayState s;
    return s;
}

// The indicator takes its icon by theme name or by file, and the window
// icon is pixels built into the program: they are written as a PNG into the
// user's runtime folder (the cache folder where there is none), one file
// that every start rewrites and a later start finds again.
std::string icon_file() {
    const GObjectOwned<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
        default_window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, default_window_icon_size,
        default_window_icon_size, default_window_icon_size * 4, nullptr, nullptr));
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "kavri";
    const auto file = folder / "tray-icon.png";
    gchar* png = nullptr;
    gsize size = 0;
    bool written = false;
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0 &&
        gdk_pixbuf_save_to_buffer(pixbuf.get(), &png, &size, "png", nullptr, nullptr)) {
        const GCharOwned owned_png(png);
        written = g_file_set_contents(file.c_str(), png, static_cast<gssize>(size), nullptr);
    }
    return written ? file.string() : "application-x-executable";
}

constexpr const char* item_id_key = "kavri-item-id";

void on_item_activate(GtkMenuItem* item, gpointer) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), item_id_key));
    if (id) run_tray_menu_item(id, state().actions);
}

void set_item_id(GtkWidget* item, const std::string& id) {
    g_object_set_data_full(G_OBJECT(item), item_id_key, g_strdup(id.c_str()), g_free);
}

// An item keeps its widget while its label and its kind stay.
bool same_widget(const TrayMenuItem& a, const TrayMenuItem& b) {
    return a.label == b.label && a.children.empty() == b.children.empty();
}

void build_level(MenuLevel& level);

// The host announces a submenu by activating its item; GTK's own popup (the
// XEmbed fallback) selects it first.
void on_submenu_opening(GtkMenuItem*, gpointer level) { build_level(*static_cast<MenuLevel*>(level)); }

void insert_item(MenuLevel& level, std::size_t position, const TrayMenuItem& entry) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    std::unique_ptr<MenuLevel> submenu;
    if (!entry.children.empty()) {
        submenu = std::make_unique<MenuLevel>();
        submenu->menu = gtk_menu_new();
        submenu->item = item;
        submenu->items = entry.children;
        insert_item(*submenu, 0, entry.children.front());
        g_signal_connect(item, "activate", G_CALLBACK(on_submenu_opening), submenu.get());
        g_signal_connect(item, "select", G_CALLBACK(on_submenu_opening), submenu.get());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu->menu);
    } else {
        set_item_id(item, entry.id);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), nullptr);
    }
    gtk_widget_show_all(item);
    gtk_menu_shell_insert(GTK_MENU_SHELL(level.menu), item, static_cast<gint>(position));
    level.widgets.insert(level.widgets.begin() + static_cast<std::ptrdiff_t>(position), item);
    level.submenus.insert(level.submenus.begin() + static_cast<std::ptrdiff_t>(position), std::move(submenu));
}

void build_level(MenuLevel& level) {
    if (level.built) return;
    level.built = true;
    for (std::size_t i = level.widgets.size(); i < level.items.size(); ++i) insert_item(level, i, level.items[i]);
}

void update_level(MenuLevel& level, const std::vector<TrayMenuItem>& items);

// A level not yet opened has only its first item to follow.
void update_first_item(MenuLevel& level, const std::vector<TrayMenuItem>& items) {
    const bool keep = !level.widgets.empty() && !items.empty() && same_widget(level.items.front(), items.front());
    if (!keep) {
        for (GtkWidget* widget : level.widgets) gtk_widget_destroy(widget);
        level.widgets.clear();
        level.submenus.clear();
        if (!items.empty()) insert_item(level, 0, items.front());
    } else if (level.submenus.front()) {
        update_level(*level.submenus.front(), items.front().children);
    } else if (level.items.front().id != items.front().id) {
        set_item_id(level.widgets.front(), items.front().id);
    }
    level.items = items;
}

// More changed items than this in an open submenu (the file was replaced
// by hand, say) and the submenu starts afresh, to be built again when it
// next opens: the menu export handles a removed submenu in one step, but
// every inserted item one by one, at a cost that grows with the menu.
constexpr std::size_t changed_items_kept_in_place = 64;

void start_afresh(MenuLevel& level, const std::vector<TrayMenuItem>& items) {
    level.menu = gtk_menu_new();
    level.widgets.clear();
    level.submenus.clear();
    level.built = false;
    level.items = items;
    insert_item(level, 0, items.front());
    // The item drops the old menu, which takes its items with it.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(level.item), level.menu);
}

void update_level(MenuLevel& level, const std::vector<TrayMenuItem>& items) {
    if (!level.built) {
        update_first_item(level, items);
        return;
    }
    // Saving or deleting one snippet changes one stretch of the list: keep
    // the items before and after it, and replace only the stretch.
    const auto& old = level.items;
    std::size_t head = 0;
    while (head < old.size() && head < items.size() && same_widget(old[head], items[head])) ++head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < items.size() - head &&
           same_widget(old[old.size() - 1 - tail], items[items.size() - 1 - tail]))
        ++tail;
    if (level.item && !items.empty() && items.size() - head - tail > changed_items_kept_in_place) {
        start_afresh(level, items);
        return;
    }
    for (std::size_t i = old.size() - tail; i-- > head;) {
        gtk_widget_destroy(level.widgets[i]);
        level.widgets.erase(level.widgets.begin() + static_cast<std::ptrdiff_t>(i));
        level.submenus.erase(level.submenus.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t i = head; i < items.size() - tail; ++i) insert_item(level, i, items[i]);
    // The kept items may have moved, which changes a snippet item's id, and
    // a kept submenu follows its own children.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i >= head && i < items.size() - tail) continue;
        const TrayMenuItem& before = i < head ? old[i] : old[i + old.size() - items.size()];
        if (level.submenus[i])
            update_level(*level.submenus[i], items[i].children);
        else if (before.id != items[i].id)
            set_item_id(level.widgets[i], items[i].id);
    }
    level.items = items;
}

GtkWidget* widget_with_id(const MenuLevel& level, std::string_view id) {
    for (std::size_t i = 0; i < level.widgets.size(); ++i)
        if (!level.submenus[i] && level.items[i].id == id) return level.widgets[i];
    return nullptr;
}

// The indicator watches the tray host's bus name and asks for its own bus
// connection at once, and libayatana-appindicator 0.5.92 answers the name's
// appearance with that connection whether it has arrived or not: when the
// name comes first (a busy machine is enough), making the host's proxy
// fails on a null connection and the indicator never registers, though it
// goes on running. Nothing it offers undoes that, so an indicator that is
// still not connected a while after the host's name appeared is made again;
// by then its bus connection is there. A host that never takes the icon is
// not asked for ever.
constexpr guint registration_wait_seconds = 5;
constexpr int remakes_per_host = 3;

GObjectOwned<AppIndicator> make_indicator(const TrayState& t) {
    GObjectOwned<AppIndicator> indicator(
        app_indicator_new("main_tray", t.icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    if (indicator == nullptr) return indicator;
    if (t.icon_theme_folder) app_indicator_set_icon_theme_path(indicator.get(), t.icon_theme_folder->c_str());
    return indicator;
}

// The menu, its middle-click item and the status, once the indicator has
// its menu's items.
void show_indicator(const TrayState& t) {
    app_indicator_set_menu(t.indicator.get(), GTK_MENU(t.top.menu));
    app_indicator_set_secondary_activate_target(t.indicator.get(), t.middle_click_target);
    app_indicator_set_status(t.indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
}

bool indicator_connected(AppIndicator* indicator) {
    gboolean connected = FALSE;
    g_object_get(indicator, "connected", &connected, nullptr);
    return connected != FALSE;
}

void check_registration_later();

gboolean check_registration(gpointer) {
    auto& t = state();
    t.registration_check = 0;
    if (!t.host_present || indicator_connected(t.indicator.get())) return G_SOURCE_REMOVE;
    if (t.remade_for_this_host >= remakes_per_host) return G_SOURCE_REMOVE;
    if (!t.remaking_logged) {
        t.remaking_logged = true;
        log_warning("the tray icon had not reached the tray host " + std::to_string(registration_wait_seconds) +
                    " s after the host appeared; the icon is made again");
    }
    // The failed appearance kept a reference to the indicator that nothing
    // will drop, so it is disposed of by hand: that takes its item off the
    // bus before the new one takes the same place.
    g_object_run_dispose(G_OBJECT(t.indicator.get()));
    t.indicator.reset();
    t.indicator = make_indicator(t);
    if (t.indicator == nullptr) {
        log_error("the tray icon could not be made again");
        return G_SOURCE_REMOVE;
    }
    ++t.remade_for_this_host;
    show_indicator(t);
    check_registration_later();
    return G_SOURCE_REMOVE;
}

void check_registration_later() {
    auto& t = state();
    if (t.registration_check != 0) g_source_remove(t.registration_check);
    t.registration_check = g_timeout_add_seconds(registration_wait_seconds, check_registration, nullptr);
}

void on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer) {
    auto& t = state();
    t.host_present = true;
    t.remade_for_this_host = 0;
    check_registration_later();
}

void on_host_vanished(GDBusConnection*, const gchar*, gpointer) {
    auto& t = state();
    t.host_present = false;
    if (t.registration_check != 0) g_source_remove(t.registration_check);
    t.registration_check = 0;
}

} // namespace

std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu, const TrayActions& actions) {
    auto& t = state();
    const bool first = t.indicator == nullptr;

    if (first) {
        // Installed, the icon goes by its theme name, so that the tray host
        // draws it at the size its panel wants; the prefix's icon folder is
        // named too, for a prefix outside the host's icon search path. A
        // build folder has no theme icon and keeps the file.
        const auto prefix = install_prefix();
        t.icon = prefix ? std::string(application_id) : icon_file();
        if (prefix) t.icon_theme_folder = *prefix / "share/icons";
        t.indicator = make_indicator(t);
        if (t.indicator == nullptr) return std::unexpected("the tray icon could not be created");
        t.actions = actions;
        // Kept for the program's life: an indicator made again takes the
        // same menu from the one it replaces, which drops its own hold.
        if (t.top.menu == nullptr) {
            t.top.menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
            t.top.built = true;
        }
    }
    update_level(t.top, menu);
    // The indicator opens the menu on a left click and reports no click of
    // its own on the icon; its one other gesture, the middle click, runs a
    // visible menu item, so the item that toggles the window is that item.
    GtkWidget* target = widget_with_id(t.top, tray_toggle_id);
    if (first) {
        t.middle_click_target = target;
        show_indicator(t);
        t.host_watch =
            g_bus_watch_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
                             on_host_appeared, on_host_vanished, nullptr, nullptr);
    } else if (target != t.middle_click_target) {
        t.middle_click_target = target;
        app_indicator_set_secondary_activate_target(t.indicator.get(), target);
    }
    return {};
}

void remove_tray_icon() {
    auto& t = state();
    if (t.indicator == nullptr) return;
    if (t.host_watch != 0) g_bus_unwatch_name(t.host_watch);
    if (t.registration_check != 0) g_source_remove(t.registration_check);
    // Passive: the tray host takes the item away. It is not disposed of as
    // a failed one is (check_registration): a menu server still starting
    // on the bus then finds its object gone. The menu stays, for the next
    // icon, as the bus side of the old one may still be reading it.
    app_indicator_set_status(t.indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    t.indicator.reset();
    t.actions = {};
    t.middle_click_target = nullptr;
    t.host_watch = 0;
    t.host_present = false;
    t.registration_check = 0;
    t.remade_for_this_host = 0;
    t.remaking_logged = false;
}

} // namespace kavri::platform
