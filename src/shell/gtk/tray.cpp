/*
 * Puts the program in the tray through an Ayatana application indicator whose GtkStatusIcon
 * fallback comes from this code. create_tray goes through a factory that can be replaced; the
 * default one builds an IndicatorTray. build creates the menu, writes the icon into a runtime
 * folder, creates a VarnelIndicator, and stores the tray pointer on it under kTrayKey. When the
 * library falls back, the overridden fallback finds the tray through that key and makes a status
 * icon that reports clicks to the handlers. unfallback hides and releases that icon. Deprecation
 * warnings stay off throughout for GtkStatusIcon.
 */
#include "shell/gtk/tray.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is the XEmbed tray's only GTK 3 interface

namespace varnel {
namespace {

// Links the indicator back to its tray. The destructor clears it, so a later fallback finds no
// tray.
constexpr const char* kTrayKey = "varnel-tray";
// Holds each menu item's own copy of its entry id.
constexpr const char* kMenuIdKey = "varnel-menu-id";
// Used when there is no icon, or when writing the icon fails.
constexpr const char* kGenericIconName = "application-x-executable";

class IndicatorTray;

// An application indicator whose fallback (no StatusNotifier host) is our own status
// icon instead of the library's, which opens the menu on every click.
struct VarnelIndicator {
  // The parent instance comes first, as a GObject subclass needs.
  AppIndicator parent;
};
struct VarnelIndicatorClass {
  AppIndicatorClass parent_class;
};

// Declared before the type definition so that class_init can install them.
GtkStatusIcon* indicator_fallback(AppIndicator* indicator);
void indicator_unfallback(AppIndicator* indicator, GtkStatusIcon* status_icon);

// Defines varnel_indicator_get_type, and needs the class_init and init functions below.
G_DEFINE_TYPE(VarnelIndicator, varnel_indicator, APP_INDICATOR_TYPE)

void varnel_indicator_class_init(VarnelIndicatorClass* klass) {
  // Overrides the library's fallback pair for every VarnelIndicator.
  klass->parent_class.fallback = indicator_fallback;
  klass->parent_class.unfallback = indicator_unfallback;
}

// The subclass adds no instance state.
void varnel_indicator_init(VarnelIndicator*) {}

// The indicator looks its icon up by name in a folder of ours.
struct IconLocation {
  std::string folder;
  std::string name;
};

// Writes <user runtime dir>/varnel/tray-icon/<id>.png in a folder with mode 0700. For id "app" it
// returns that folder and the name "app", which the indicator then looks up as a theme icon. Any
// failure returns no folder and the generic name.
IconLocation write_indicator_icon(GdkPixbuf* icon, const std::string& id) {
  if (!icon) return {"", kGenericIconName};
  gchar* folder = g_build_filename(g_get_user_runtime_dir(), "varnel", "tray-icon", nullptr);
  std::string folder_path = folder;
  g_free(folder);
  std::string file = folder_path + "/" + id + ".png";
  if (g_mkdir_with_parents(folder_path.c_str(), 0700) != 0 ||
      !gdk_pixbuf_save(icon, file.c_str(), "png", nullptr, nullptr)) {
    return {"", kGenericIconName};  // the tray still works, with a generic picture
  }
  return {folder_path, id};
}

class IndicatorTray final : public Tray {
 public:
  IndicatorTray(const TrayIconSpec& spec, GdkPixbuf* icon, TrayHandlers handlers)
      : spec_(spec), handlers_(std::move(handlers)), icon_(icon ? GDK_PIXBUF(g_object_ref(icon)) : nullptr) {}

  ~IndicatorTray() override {
    if (indicator_) {
      // Clearing the key first means a fallback during teardown cannot reach this object while it
      // is being destroyed.
      g_object_set_data(G_OBJECT(indicator_), kTrayKey, nullptr);
      g_object_unref(indicator_);  // also removes a fallback icon
    }
    if (menu_) {
      // The destroy and the unref together balance the ref_sink in build.
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
    }
    if (icon_) g_object_unref(icon_);
  }

  // On an early failure the partly built members stay set, and the destructor frees them.
  Result<bool> build() {
    menu_ = gtk_menu_new();
    if (!menu_) return Result<bool>::failure("the tray menu could not be created");
    // Sinking the floating reference makes the tray the owner of the menu.
    g_object_ref_sink(menu_);
    GtkWidget* open_item = nullptr;
    for (const auto& entry : spec_.menu) {
      GtkWidget* item =
          entry.is_separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
      if (!item) return Result<bool>::failure("the tray menu item \"" + entry.label + "\" could not be created");
      if (!entry.is_separator()) {
        // Each item owns a copy of its id, which is freed along with the item.
        g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        // If several entries use the id "open", the last one becomes the secondary-activate
        // target.
        if (entry.id == "open") open_item = item;
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);

    // The icon is written before the indicator exists, so its location is ready for the first icon
    // setting.
    IconLocation location = write_indicator_icon(icon_, spec_.id);
    indicator_ = APP_INDICATOR(g_object_new(varnel_indicator_get_type(), "id", spec_.id.c_str(), "category",
                                            "ApplicationStatus", nullptr));
    if (!indicator_) return Result<bool>::failure("the tray icon could not be created");
    // The tray pointer is stored before the indicator is made active, so a fallback can already
    // find it.
    g_object_set_data(G_OBJECT(indicator_), kTrayKey, this);
    if (!location.folder.empty()) app_indicator_set_icon_theme_path(indicator_, location.folder.c_str());
    app_indicator_set_icon_full(indicator_, location.name.c_str(), spec_.tooltip.c_str());
    app_indicator_set_title(indicator_, spec_.tooltip.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    // Hosts send no left click to an indicator; the secondary activation (often a
    // middle click) is the nearest, so it opens the window.
    if (open_item) app_indicator_set_secondary_activate_target(indicator_, open_item);
    // Activation comes last, after the icon, title and menu are all in place.
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
  }

  // Called only through indicator_fallback. The returned icon is released later in
  // indicator_unfallback.
  GtkStatusIcon* make_status_icon() {
    GtkStatusIcon* status = icon_ ? gtk_status_icon_new_from_pixbuf(icon_) : gtk_status_icon_new_from_icon_name(kGenericIconName);
    gtk_status_icon_set_name(status, spec_.id.c_str());
    gtk_status_icon_set_title(status, spec_.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(status, spec_.tooltip.c_str());
    g_signal_connect(status, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(status, "button-release-event", G_CALLBACK(on_button_release), this);
    g_signal_connect(status, "popup-menu", G_CALLBACK(on_popup_menu), this);
    // With this option a left click pops up the menu as well, through on_activate.
    if (spec_.menu_on_left_click) g_signal_connect(status, "activate", G_CALLBACK(on_activate), this);
    gtk_status_icon_set_visible(status, TRUE);
    return status;
  }

 private:
  static void on_item_activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<IndicatorTray*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
    // An item with no id, or a tray with no menu handler, ignores the choice.
    if (id && self->handlers_.menu_item_chosen) self->handlers_.menu_item_chosen(id);
  }

  void report(TrayIconEvent event) {
    if (handlers_.icon_event) handlers_.icon_event(event);
  }

  // FALSE lets the status icon go on with its own handling (the menu on a right click).
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<IndicatorTray*>(data);
    // A double click is reported as DoubleClick. The single presses that come before it have
    // already been reported as LeftButtonDown.
    if (event->type == GDK_2BUTTON_PRESS) self->report(TrayIconEvent::DoubleClick);
    else if (event->button == GDK_BUTTON_PRIMARY) self->report(TrayIconEvent::LeftButtonDown);
    else if (event->button == GDK_BUTTON_SECONDARY) self->report(TrayIconEvent::RightButtonDown);
    return FALSE;
  }

  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<IndicatorTray*>(data);
    // The middle button is reported only on release.
    if (event->button == GDK_BUTTON_PRIMARY) self->report(TrayIconEvent::LeftButtonUp);
    else if (event->button == GDK_BUTTON_SECONDARY) self->report(TrayIconEvent::RightButtonUp);
    else if (event->button == GDK_BUTTON_MIDDLE) self->report(TrayIconEvent::MiddleButtonUp);
    return FALSE;
  }

  static void on_popup_menu(GtkStatusIcon* status, guint button, guint activate_time, gpointer data) {
    auto* self = static_cast<IndicatorTray*>(data);
    // Pops up the menu positioned at the status icon.
    gtk_menu_popup(GTK_MENU(self->menu_), nullptr, nullptr, gtk_status_icon_position_menu, status, button,
                   activate_time);
  }

  static void on_activate(GtkStatusIcon* status, gpointer data) {
    // The activate signal carries no button, so the primary button and the current event time are
    // supplied here.
    on_popup_menu(status, GDK_BUTTON_PRIMARY, gtk_get_current_event_time(), data);
  }

  // A copy of the spec, read again when a fallback status icon is made.
  TrayIconSpec spec_;
  TrayHandlers handlers_;
  GdkPixbuf* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  // Owned by the tray and released in the destructor.
  AppIndicator* indicator_ = nullptr;
};

GtkStatusIcon* indicator_fallback(AppIndicator* indicator) {
  auto* tray = static_cast<IndicatorTray*>(g_object_get_data(G_OBJECT(indicator), kTrayKey));
  // If no tray is linked, which happens after the destructor has run, no status icon is made.
  return tray ? tray->make_status_icon() : nullptr;
}

void indicator_unfallback(AppIndicator*, GtkStatusIcon* status_icon) {
  gtk_status_icon_set_visible(status_icon, FALSE);
  // Drops the reference created in make_status_icon.
  g_object_unref(status_icon);
}

Result<std::unique_ptr<Tray>> create_indicator_tray(const TrayIconSpec& spec, GdkPixbuf* icon,
                                                   TrayHandlers handlers) {
  auto tray = std::make_unique<IndicatorTray>(spec, icon, std::move(handlers));
  auto built = tray->build();
  if (!built) return Result<std::unique_ptr<Tray>>::failure(built.error());
  return std::unique_ptr<Tray>(std::move(tray));
}

TrayFactory& tray_factory() {
  // A function-local static, so the default is in place before the first create_tray or
  // replace_tray_factory call.
  static TrayFactory factory = create_indicator_tray;
  return factory;
}

}  // namespace

Result<std::unique_ptr<Tray>> create_tray(const TrayIconSpec& spec, GdkPixbuf* icon, TrayHandlers handlers) {
  return tray_factory()(spec, icon, std::move(handlers));
}

// Affects only later create_tray calls; trays that already exist stay as they are.
void replace_tray_factory(TrayFactory factory) { tray_factory() = std::move(factory); }

}  // namespace varnel

G_GNUC_END_IGNORE_DEPRECATIONS
