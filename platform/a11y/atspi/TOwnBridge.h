// A bridge of the AT-SPI module's own: the dialog's ATK objects served as an application of its
// own on a D-Bus connection of its own to the accessibility bus, from a GLib main context of the
// module's own. For a dialog on a thread of its own beside a toolkit (GTK) whose ATK bridge is
// the process's one and runs on the toolkit's thread.
#pragma once

#include <atk/atk.h>
#include <gio/gio.h>

#include <cstdarg>
#include <map>
#include <memory>
#include <string>

namespace Edita::AtSpi {

class TOwnBridge {
 public:
  // Connects to the accessibility bus, serves root's tree (root the application object, named
  // by toolkitName too) and embeds it in the registry. Everything the connection does for us
  // runs in context, which must be the calling thread's to iterate. nullptr, with a diagnostic
  // naming what failed, when the bus cannot be reached.
  static std::unique_ptr<TOwnBridge> Open(AtkObject* root, GMainContext* context,
                                          const std::string& toolkitName);
  // Leaves the bus: the objects are no longer served, the connection is closed, and what it
  // had queued in the context is run out, so nothing of it outlives the bridge.
  ~TOwnBridge();
  TOwnBridge(const TOwnBridge&) = delete;
  TOwnBridge& operator=(const TOwnBridge&) = delete;

  // An ATK signal of object, named and with the arguments as g_signal_emit_by_name takes them,
  // told to the screen readers as its AT-SPI event: children-changed::add and ::remove,
  // text-insert, text-remove, text-caret-moved, announcement, create, activate, focus-event.
  void Emit(AtkObject* object, const char* signal, va_list args);
  void StateChanged(AtkObject* object, AtkStateType state, bool on);
  void NameChanged(AtkObject* object);

  // What the connection's callbacks reach.
  void Call(const gchar* path, const gchar* interface, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation);
  GVariant* Property(const gchar* path, const gchar* interface, const gchar* property,
                     GError** error);
  gboolean SetProperty(const gchar* path, const gchar* interface, const gchar* property,
                       GVariant* value, GError** error);
  gchar** Nodes();
  GDBusInterfaceInfo** Interfaces(const gchar* node);
  void Embedded(GAsyncResult* result);

 private:
  TOwnBridge(AtkObject* root, GMainContext* context, GDBusConnection* connection,
             std::string toolkitName);

  AtkObject* ObjectAt(const gchar* path) const;
  std::string PathOf(AtkObject* object);
  GVariant* Reference(AtkObject* object);  // (so), the null object's for none
  void Signal(AtkObject* object, const char* interface, const char* member, const char* detail,
              gint detail1, gint detail2, GVariant* data);
  void CallAccessible(AtkObject* object, const gchar* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation);

  AtkObject* FRoot;
  GMainContext* FContext;
  GDBusConnection* FConnection;
  std::string FToolkitName;
  std::string FName;  // our unique name on the bus
  guint FSubtree = 0;
  guint FCache = 0;
  gint FId = 0;  // the application's id, as the registry sets it
  std::string FDesktopName = "", FDesktopPath = "/org/a11y/atspi/null";  // the registry's socket
  GCancellable* FEmbedding = nullptr;  // the embedding asked for, until it is answered
  // The objects given out, each held until the bridge goes: a path names one object for good.
  std::map<AtkObject*, unsigned> FIds;
  std::map<unsigned, AtkObject*> FObjects;
};

}  // namespace Edita::AtSpi
