// The AT-SPI module's own bridge: AT-SPI's D-Bus interfaces answered from ATK's interface calls
// on the module's objects, so their logic is the module's alone; ATK's signals told as AT-SPI's
// events.
#include "TOwnBridge.h"

#include <atspi/atspi-constants.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "win/Application.h"

namespace Edita::AtSpi {

namespace {

// This must stay kPathPrefix plus "/root": the root is then a node of the subtree registered at
// the prefix, and Nodes() lists it as "root".
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kPathPrefix = "/org/a11y/atspi/accessible";
// Lies outside the subtree, so no object can have it; Reference() gives it with an empty bus name
// to mean "no object".
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// Outside the subtree too, so Open registers it as an object by itself, and Call must handle it
// before it looks paths up with ObjectAt.
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

// The interfaces served, as their callers expect them (AT-SPI's D-Bus protocol).
constexpr const char* kInterfacesXml = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  <method name="RegisterEventListener"><arg direction="in" type="s"/></method>
  <method name="DeregisterEventListener"><arg direction="in" type="s"/></method>
  <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeValue"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="RemoveSelection"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
</interface>
<interface name="org.a11y.atspi.EditableText">
  <method name="SetTextContents"><arg direction="in" type="s"/><arg direction="out" type="b"/></method>
  <method name="InsertText"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="CopyText"><arg direction="in" type="i"/><arg direction="in" type="i"/></method>
  <method name="CutText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="DeleteText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="PasteText"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
</node>)xml";

// These names must match the XML above letter for letter: InterfaceInfo looks them up in the
// parsed description, and Call and Property compare the caller's interface with them.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";

// Parsed once for the process: GDBus checks each call's arguments and each answer against it.
GDBusNodeInfo* Introspection() {
  // A function-local static, so the first caller parses and later ones share the result. It is
  // kept for the life of the process, since the infos looked up in it point into it.
  static GDBusNodeInfo* info = [] {
    GError* error = nullptr;
    GDBusNodeInfo* parsed = g_dbus_node_info_new_for_xml(kInterfacesXml, &error);
    // g_error ends the process, so the return below is reached with a description that parsed.
    if (parsed == nullptr)
      g_error("AT-SPI: the own bridge's interfaces do not parse: %s", error->message);
    return parsed;
  }();
  return info;
}

// The result is borrowed from the shared description. A name that the XML lacks gives null, so a
// new interface needs both its constant and its XML element.
GDBusInterfaceInfo* InterfaceInfo(const char* name) {
  return g_dbus_node_info_lookup_interface(Introspection(), name);
}

// The interfaces an object answers, by what it implements in ATK.
std::vector<const char*> InterfacesOf(AtkObject* object, bool root) {
  // Both Interfaces(), by which GDBus decides what it dispatches, and GetInterfaces, which tells
  // the client, use this list, so what is announced and what is answered agree. Application is the
  // root's alone.
  std::vector<const char*> names{kAccessible};
  if (root) names.push_back(kApplication);
  if (ATK_IS_COMPONENT(object)) names.push_back(kComponent);
  if (ATK_IS_ACTION(object)) names.push_back(kAction);
  if (ATK_IS_TEXT(object)) names.push_back(kText);
  if (ATK_IS_EDITABLE_TEXT(object)) names.push_back(kEditableText);
  return names;
}

// ATK's roles and states to AT-SPI's (whose numbering differs from ATK's).
AtspiRole RoleOf(AtkRole role) {
  // A role without a case is told as unknown, so a new kind of control needs its line here.
  // GetRoleName does not pass through this table: it gives ATK's own name for the role.
  switch (role) {
    case ATK_ROLE_APPLICATION: return ATSPI_ROLE_APPLICATION;
    case ATK_ROLE_DIALOG: return ATSPI_ROLE_DIALOG;
    case ATK_ROLE_FRAME: return ATSPI_ROLE_FRAME;
    case ATK_ROLE_WINDOW: return ATSPI_ROLE_WINDOW;
    case ATK_ROLE_LABEL: return ATSPI_ROLE_LABEL;
    case ATK_ROLE_TEXT: return ATSPI_ROLE_TEXT;
    case ATK_ROLE_ENTRY: return ATSPI_ROLE_ENTRY;
    case ATK_ROLE_PUSH_BUTTON: return ATSPI_ROLE_PUSH_BUTTON;
    case ATK_ROLE_TOGGLE_BUTTON: return ATSPI_ROLE_TOGGLE_BUTTON;
    case ATK_ROLE_PANEL: return ATSPI_ROLE_PANEL;
    case ATK_ROLE_FILLER: return ATSPI_ROLE_FILLER;
    default: return ATSPI_ROLE_UNKNOWN;
  }
}

// Pairs for GetState, which walks the whole table for each request. An ATK state that is not
// listed is left out of the answer, though StateChanged can still announce it, as that goes by the
// state's name.
constexpr std::pair<AtkStateType, AtspiStateType> kStates[] = {
    {ATK_STATE_ACTIVE, ATSPI_STATE_ACTIVE},
    {ATK_STATE_ARMED, ATSPI_STATE_ARMED},
    {ATK_STATE_BUSY, ATSPI_STATE_BUSY},
    {ATK_STATE_CHECKED, ATSPI_STATE_CHECKED},
    {ATK_STATE_DEFUNCT, ATSPI_STATE_DEFUNCT},
    {ATK_STATE_EDITABLE, ATSPI_STATE_EDITABLE},
    {ATK_STATE_ENABLED, ATSPI_STATE_ENABLED},
    {ATK_STATE_EXPANDABLE, ATSPI_STATE_EXPANDABLE},
    {ATK_STATE_EXPANDED, ATSPI_STATE_EXPANDED},
    {ATK_STATE_FOCUSABLE, ATSPI_STATE_FOCUSABLE},
    {ATK_STATE_FOCUSED, ATSPI_STATE_FOCUSED},
    {ATK_STATE_HORIZONTAL, ATSPI_STATE_HORIZONTAL},
    {ATK_STATE_ICONIFIED, ATSPI_STATE_ICONIFIED},
    {ATK_STATE_MODAL, ATSPI_STATE_MODAL},
    {ATK_STATE_MULTI_LINE, ATSPI_STATE_MULTI_LINE},
    {ATK_STATE_OPAQUE, ATSPI_STATE_OPAQUE},
    {ATK_STATE_PRESSED, ATSPI_STATE_PRESSED},
    {ATK_STATE_RESIZABLE, ATSPI_STATE_RESIZABLE},
    {ATK_STATE_SELECTABLE, ATSPI_STATE_SELECTABLE},
    {ATK_STATE_SELECTED, ATSPI_STATE_SELECTED},
    {ATK_STATE_SENSITIVE, ATSPI_STATE_SENSITIVE},
    {ATK_STATE_SHOWING, ATSPI_STATE_SHOWING},
    {ATK_STATE_SINGLE_LINE, ATSPI_STATE_SINGLE_LINE},
    {ATK_STATE_TRANSIENT, ATSPI_STATE_TRANSIENT},
    {ATK_STATE_VERTICAL, ATSPI_STATE_VERTICAL},
    {ATK_STATE_VISIBLE, ATSPI_STATE_VISIBLE},
    {ATK_STATE_CHECKABLE, ATSPI_STATE_CHECKABLE},
    {ATK_STATE_READ_ONLY, ATSPI_STATE_READ_ONLY},
};

// A relation type without a case is still sent, with its targets, under the null type.
AtspiRelationType RelationOf(AtkRelationType type) {
  switch (type) {
    case ATK_RELATION_LABEL_FOR: return ATSPI_RELATION_LABEL_FOR;
    case ATK_RELATION_LABELLED_BY: return ATSPI_RELATION_LABELLED_BY;
    case ATK_RELATION_CONTROLLER_FOR: return ATSPI_RELATION_CONTROLLER_FOR;
    case ATK_RELATION_CONTROLLED_BY: return ATSPI_RELATION_CONTROLLED_BY;
    case ATK_RELATION_MEMBER_OF: return ATSPI_RELATION_MEMBER_OF;
    case ATK_RELATION_DESCRIBED_BY: return ATSPI_RELATION_DESCRIBED_BY;
    case ATK_RELATION_DESCRIPTION_FOR: return ATSPI_RELATION_DESCRIPTION_FOR;
    default: return ATSPI_RELATION_NULL;
  }
}

// GVariant strings and std::string cannot be made from a null pointer, while ATK's getters may
// return one for "none"; such results pass through here first.
const char* Or(const char* s) { return s != nullptr ? s : ""; }

// An ATK string given to the caller: its answer, "" for none, freed.
GVariant* TakeString(gchar* s) {
  // g_variant_new_string copies the text, so the ATK string can be freed at once. The variant is
  // floating: the tuple it is put in takes it over.
  GVariant* v = g_variant_new_string(Or(s));
  g_free(s);
  return v;
}

// Turns ATK's attribute list into a D-Bus dictionary and frees the list, so the caller must own
// the set it passes and not use it afterwards. A null set, which is ATK's empty list, gives an
// empty dictionary.
GVariant* Attributes(AtkAttributeSet* set) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
  for (GSList* l = set; l != nullptr; l = l->next) {
    const auto* a = static_cast<AtkAttribute*>(l->data);
    g_variant_builder_add(&builder, "{ss}", Or(a->name), Or(a->value));
  }
  // Only after the loop: the builder has copied the names and values by now.
  atk_attribute_set_free(set);
  return g_variant_builder_end(&builder);
}

// What GDBus calls back, each into the bridge it was registered with.
void OnCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer self) {
  static_cast<TOwnBridge*>(self)->Call(path, interface, method, parameters, invocation);
}
GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                        const gchar* property, GError** error, gpointer self) {
  return static_cast<TOwnBridge*>(self)->Property(path, interface, property, error);
}
gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                       const gchar* property, GVariant* value, GError** error, gpointer self) {
  return static_cast<TOwnBridge*>(self)->SetProperty(path, interface, property, value, error);
}
// Shared by the subtree and the cache object. The entries are in GDBus's order: method call,
// property read, property write.
const GDBusInterfaceVTable kVTable = {OnCall, OnGetProperty, OnSetProperty, {}};

// GDBus asks for the nodes when a client introspects the subtree's own path, and frees the
// returned list itself.
gchar** OnEnumerate(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  return static_cast<TOwnBridge*>(self)->Nodes();
}
// Asked anew for a node's interfaces as calls come in, so the answer follows what the object
// implements at that moment. Null means that the node has none.
GDBusInterfaceInfo** OnIntrospect(GDBusConnection*, const gchar*, const gchar*, const gchar* node,
                                  gpointer self) {
  return static_cast<TOwnBridge*>(self)->Interfaces(node);
}
// No check of the node here: Call, Property and SetProperty look the path up themselves. What is
// put in data becomes the self pointer that the functions of kVTable cast back to the bridge, so
// without it they would have no bridge to work on.
const GDBusInterfaceVTable* OnDispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, gpointer* data, gpointer self) {
  *data = self;
  return &kVTable;
}
const GDBusSubtreeVTable kSubtree = {OnEnumerate, OnIntrospect, OnDispatch, {}};

// The accessibility bus's address: AT_SPI_BUS_ADDRESS where the session names one, else the
// bus launcher's answer on the session bus (org.a11y.Bus.GetAddress), on a connection of its
// own closed at once, so the process's shared session connection is left alone.
std::string AccessibilityBusAddress(std::string& problem) {
  // An empty variable counts as unset. A given address is returned as it stands, with problem left
  // empty; whether it can be reached shows when Open connects.
  if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given != '\0')
    return given;
  GError* error = nullptr;
  // The steps share one error: where this fails, session is null, the connection is not tried and
  // the error is still unset for no one else to overwrite. It is read once, at the end.
  gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  GDBusConnection* bus =
      session == nullptr
          ? nullptr
          : g_dbus_connection_new_for_address_sync(
                session,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
  g_free(session);
  std::string address;
  if (bus != nullptr) {
    // Blocks the calling thread, for at most 5000 ms, if the launcher does not answer.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply != nullptr) {
      const gchar* a = nullptr;
      // "&s" borrows the string from the reply, so it is copied into address before the reply is
      // released.
      g_variant_get(reply, "(&s)", &a);
      address = Or(a);
      g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  // Reached after a failure of any of the three steps; address is then still empty, which is how
  // the caller knows.
  if (error != nullptr) {
    problem = error->message;
    g_error_free(error);
  }
  return address;
}

}  // namespace

// Finds the bus, connects, serves the objects and then asks the registry to list the application.
// Returns null, after a diagnostic, if one of the first three fails; a refused listing comes later
// and leaves the bridge working. The connecting steps block. The objects are answered only while
// someone iterates the given context.
std::unique_ptr<TOwnBridge> TOwnBridge::Open(AtkObject* root, GMainContext* context,
                                             const std::string& toolkitName) {
  std::string problem;
  const std::string address = AccessibilityBusAddress(problem);
  if (address.empty()) {
    // The problem is empty where the launcher answered without an error but with an empty address.
    const std::string why = problem.empty() ? std::string("no answer") : problem;
    Win::Diagnostic(
        "AT-SPI: the accessibility bus's address is unknown (org.a11y.Bus.GetAddress "
        "on the session bus: " +
        why + "): screen readers do not see the dialog");
    return nullptr;
  }
  // The connection's callbacks are run from the context that is thread-default as it is
  // registered and called through: the module's, which its wait iterates.
  g_main_context_push_thread_default(context);
  // From here to the end each return must pop the context pushed above, or the thread's later GLib
  // work would go on landing in the module's context.
  GError* error = nullptr;
  // The message-bus flag makes GDBus say hello to the bus, which gives the connection its unique
  // name; the constructor reads that name for use in each reference. A private connection, so
  // closing it in the destructor touches nobody else's.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) {
    g_main_context_pop_thread_default(context);
    Win::Diagnostic("AT-SPI: the accessibility bus at " + address + " cannot be reached (" +
                    error->message + "): screen readers do not see the dialog");
    g_error_free(error);
    return nullptr;
  }
  // With exit-on-close set, GDBus would end the whole process when the bus goes away; the host
  // must outlive its accessibility bus.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // The bridge owns the connection from here on, so the failing return below needs no clean-up of
  // it: the destructor closes and releases it.
  std::unique_ptr<TOwnBridge> bridge(new TOwnBridge(root, context, connection, toolkitName));
  // Nodes appear as objects are first referred to, so the flag lets calls through to a path
  // without it being looked for in an enumeration first; Interfaces() then decides whether it
  // exists. The bridge is handed over as a bare pointer, valid until the destructor unregisters.
  bridge->FSubtree = g_dbus_connection_register_subtree(
      connection, kPathPrefix, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES,
      bridge.get(), nullptr, &error);
  // GDBus's ids start above 0, so 0 is both "failed" here and "nothing to unregister" in the
  // destructor.
  if (bridge->FSubtree == 0) {
    Win::Diagnostic(
        std::string("AT-SPI: the dialog's objects cannot be served on the accessibility bus (") +
        error->message + "): screen readers do not see the dialog");
    g_error_free(error);
    g_main_context_pop_thread_default(context);
    return nullptr;
  }
  // A failure here does not stop the bridge: the id stays 0 and the destructor passes over it.
  bridge->FCache = g_dbus_connection_register_object(connection, kCachePath,
                                                     InterfaceInfo("org.a11y.atspi.Cache"),
                                                     &kVTable, bridge.get(), nullptr, nullptr);
  // The registry lists the application on the desktop once it is embedded; its answer, the
  // desktop's reference, is the root's parent.
  bridge->FEmbedding = g_cancellable_new();
  // Sent last, when the objects are already served, so whoever reacts to the new application finds
  // it answering. The call does not wait: the lambda runs later, from an iteration of the context,
  // and until then the root's Parent is whatever the desktop fields started with.
  g_dbus_connection_call(
      connection, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
      g_variant_new("((so))", bridge->FName.c_str(), kRootPath), G_VARIANT_TYPE("((so))"),
      G_DBUS_CALL_FLAGS_NONE, -1, bridge->FEmbedding,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* e = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
        // A cancelled answer means that the destructor has run or is running, so self must not be
        // touched in that case; only the local reply and error are released.
        const bool cancelled = e != nullptr && g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!cancelled) {
          auto* bridge = static_cast<TOwnBridge*>(self);
          // The request is over, so the destructor finds nothing left to cancel. If the answer was
          // already queued when the destructor began, its drain loop runs this while the members
          // still exist.
          g_clear_object(&bridge->FEmbedding);
          if (reply != nullptr) {
            const gchar *name = nullptr, *path = nullptr;
            // The name and path point into reply and are copied into the fields before it is
            // released below.
            g_variant_get(reply, "((&s&o))", &name, &path);
            bridge->FDesktopName = name;
            bridge->FDesktopPath = path;
          } else {
            Win::Diagnostic(
                std::string("AT-SPI: the registry did not take the dialog's application (") +
                e->message + "): screen readers may not list it");
          }
        }
        if (reply != nullptr) g_variant_unref(reply);
        if (e != nullptr) g_error_free(e);
      },
      bridge.get());
  g_main_context_pop_thread_default(context);
  return bridge;
}

// Takes its own references to the root and the context, but takes over the caller's reference to
// the connection; the destructor gives back all three. FName is the connection's unique name on
// the bus, of the form ":1.42", by which clients address every object served here.
TOwnBridge::TOwnBridge(AtkObject* root, GMainContext* context, GDBusConnection* connection,
                       std::string toolkitName)
    : FRoot(ATK_OBJECT(g_object_ref(root))),
      FContext(g_main_context_ref(context)),
      FConnection(connection),
      FToolkitName(std::move(toolkitName)),
      FName(Or(g_dbus_connection_get_unique_name(connection))) {}

TOwnBridge::~TOwnBridge() {
  // Unregistering comes first, so that calls dispatched from now on no longer reach an object that
  // is being taken apart.
  if (FSubtree != 0) g_dbus_connection_unregister_subtree(FConnection, FSubtree);
  if (FCache != 0) g_dbus_connection_unregister_object(FConnection, FCache);
  // Its callback still runs, in the loop below, but sees the cancellation and leaves the bridge
  // alone.
  if (FEmbedding != nullptr) g_cancellable_cancel(FEmbedding);
  // The last events (the window's removal) are sent before the connection goes.
  g_dbus_connection_flush_sync(FConnection, nullptr, nullptr);
  // Closed before the loop below, so that no new calls arrive while it drains the queued ones.
  g_dbus_connection_close_sync(FConnection, nullptr, nullptr);
  // The calls already queued for us, the embedding's cancelled answer among them, are run
  // out of the context, each answered with an error or let go, so none holds the connection.
  if (g_main_context_acquire(FContext)) {
    // FALSE keeps each turn from waiting, so the loop ends as soon as nothing is ready. If another
    // thread owns the context, acquire fails and the draining is skipped, since a context may be
    // iterated by its owner alone.
    while (g_main_context_iteration(FContext, FALSE)) {
    }
    g_main_context_release(FContext);
  }
  // After the drain, as the embedding's callback may clear this field itself; g_clear_object
  // accepts a null one.
  g_clear_object(&FEmbedding);
  g_object_unref(FConnection);
  // These are the references PathOf took, one for each object that was given a number. FObjects
  // holds the same pointers without references of its own.
  for (auto& [object, id] : FIds) g_object_unref(object);
  g_object_unref(FRoot);
  g_main_context_unref(FContext);
}

// Gives an object its path, numbering it when it is first asked for: the first gets 1 and
// ".../accessible/1", the next 2, and an object asked for again keeps its number. The numbers stay
// unique because entries are not removed while the bridge lives. The object must not be null;
// Reference() checks that for its callers.
std::string TOwnBridge::PathOf(AtkObject* object) {
  if (object == FRoot) return kRootPath;
  auto [it, added] = FIds.try_emplace(object, static_cast<unsigned>(FIds.size() + 1));
  if (added) {
    // The reference keeps the object's address from being reused by a new object, which would then
    // be found in FIds under the old one's number and path.
    g_object_ref(object);
    FObjects.emplace(it->second, object);
  }
  return std::string(kPathPrefix) + "/" + std::to_string(it->second);
}

// The reverse of PathOf, without side effects: ".../accessible/7" gives the object numbered 7, or
// null if 7 was not given out. The result is borrowed, so callers do not release it.
AtkObject* TOwnBridge::ObjectAt(const gchar* path) const {
  const std::string_view p(path);
  const std::string prefix = std::string(kPathPrefix) + "/";
  if (p == kRootPath) return FRoot;
  if (p.substr(0, prefix.size()) != prefix) return nullptr;
  const std::string rest(p.substr(prefix.size()));
  char* end = nullptr;
  const unsigned long id = std::strtoul(rest.c_str(), &end, 10);
  // The whole rest must be a number: an empty one, or one like "7x" where the parse stops early,
  // names no object.
  if (rest.empty() || *end != '\0') return nullptr;
  const auto it = FObjects.find(static_cast<unsigned>(id));
  return it != FObjects.end() ? it->second : nullptr;
}

// The (bus name, path) pair by which AT-SPI refers to an object. Making one for a new object also
// numbers and holds it through PathOf, so a client can call the path as soon as it receives it.
GVariant* TOwnBridge::Reference(AtkObject* object) {
  if (object == nullptr) return g_variant_new("(so)", "", kNullPath);
  return g_variant_new("(so)", FName.c_str(), PathOf(object).c_str());
}

// Lists the nodes known so far, not the whole tree: a control nobody has referred to yet has no
// number. GDBus frees the strings and the array, hence the copies and the closing null.
gchar** TOwnBridge::Nodes() {
  GPtrArray* nodes = g_ptr_array_new();
  g_ptr_array_add(nodes, g_strdup("root"));
  // FObjects holds the numbered objects; the root has no number and was added by hand above.
  for (const auto& [id, object] : FObjects)
    g_ptr_array_add(nodes, g_strdup(std::to_string(id).c_str()));
  g_ptr_array_add(nodes, nullptr);
  // FALSE frees the GPtrArray's shell and hands over the pointer array inside it.
  return reinterpret_cast<gchar**>(g_ptr_array_free(nodes, FALSE));
}

GDBusInterfaceInfo** TOwnBridge::Interfaces(const gchar* node) {
  // GDBus passes null for the prefix path itself, which has no object.
  if (node == nullptr) return nullptr;
  AtkObject* object = ObjectAt((std::string(kPathPrefix) + "/" + node).c_str());
  if (object == nullptr) return nullptr;
  const std::vector<const char*> names = InterfacesOf(object, object == FRoot);
  // One more than the names, and zeroed, so the list ends with the null GDBus looks for. GDBus
  // releases each entry as well as the array, so each is given a reference of its own.
  auto** infos = g_new0(GDBusInterfaceInfo*, names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i)
    infos[i] = g_dbus_interface_info_ref(InterfaceInfo(names[i]));
  return infos;
}

// Returns a value, or null with error set; GDBus needs one or the other. A property that no branch
// answers, or an interface the object does not implement, falls through to the error at the end.
GVariant* TOwnBridge::Property(const gchar* path, const gchar* interface, const gchar* property,
                               GError** error) {
  AtkObject* object = ObjectAt(path);
  const std::string_view i(interface), p(property);
  if (object != nullptr && i == kAccessible) {
    // Read from ATK at each request, so nothing here has to be kept up to date when a name
    // changes.
    if (p == "Name") return g_variant_new_string(Or(atk_object_get_name(object)));
    if (p == "Description") return g_variant_new_string(Or(atk_object_get_description(object)));
    if (p == "Parent")
      return object == FRoot ? g_variant_new("(so)", FDesktopName.c_str(), FDesktopPath.c_str())
                             : Reference(atk_object_get_parent(object));
    if (p == "ChildCount") return g_variant_new_int32(atk_object_get_n_accessible_children(object));
    if (p == "Locale") return g_variant_new_string(Or(atk_object_get_object_locale(object)));
    if (p == "AccessibleId") return g_variant_new_string("");
  } else if (object == FRoot && i == kApplication) {
    if (p == "ToolkitName") return g_variant_new_string(FToolkitName.c_str());
    if (p == "Version") return g_variant_new_string("1");
    if (p == "AtspiVersion") return g_variant_new_string("2.1");
    // The number last written by SetProperty; the bridge stores it for its clients and makes no
    // other use of it.
    if (p == "Id") return g_variant_new_int32(FId);
  } else if (object != nullptr && i == kAction && ATK_IS_ACTION(object)) {
    if (p == "NActions") return g_variant_new_int32(atk_action_get_n_actions(ATK_ACTION(object)));
  } else if (object != nullptr && i == kText && ATK_IS_TEXT(object)) {
    if (p == "CharacterCount")
      return g_variant_new_int32(atk_text_get_character_count(ATK_TEXT(object)));
    if (p == "CaretOffset") return g_variant_new_int32(atk_text_get_caret_offset(ATK_TEXT(object)));
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s.%s at %s",
              interface, property, path);
  return nullptr;
}

gboolean TOwnBridge::SetProperty(const gchar* path, const gchar* interface, const gchar* property,
                                 GVariant* value, GError** error) {
  // Id is the one property the XML declares writable, and GDBus has checked the value's type
  // against it, so it can be read as an int32 directly.
  if (ObjectAt(path) == FRoot && std::string_view(interface) == kApplication &&
      std::string_view(property) == "Id") {
    FId = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s.%s at %s cannot be set",
              interface, property, path);
  return FALSE;
}

// Answers one method call. GDBus has matched the method and its argument types with the XML, so
// the g_variant_get formats below must agree with it, as must each answer. Every path has to
// answer the invocation exactly once, as answering also releases it; that is why each branch
// returns with its reply.
void TOwnBridge::Call(const gchar* path, const gchar* interface, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation) {
  // The cache clients read as they first meet an application: empty, so each object is asked
  // for what is needed of it, when it is needed.
  if (std::string_view(path) == kCachePath && std::string_view(method) == "GetItems")
    return g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(@a((so)(so)(so)iiassusau))",
                      g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0)));
  // Borrowed from the bridge, which keeps it referenced until it is destroyed, so it stays valid
  // throughout the call.
  AtkObject* object = ObjectAt(path);
  if (object == nullptr) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT,
                                          "no object at %s", path);
    return;
  }
  const std::string_view i(interface), m(method);
  // The variant must be a tuple of the method's out arguments; null stands for an empty one.
  const auto reply = [invocation](GVariant* v) {
    g_dbus_method_invocation_return_value(invocation, v);
  };
  if (i == kAccessible) return CallAccessible(object, method, parameters, invocation);
  if (i == kApplication && object == FRoot) {
    if (m == "GetLocale")
      return reply(g_variant_new("(s)", Or(atk_object_get_object_locale(object))));
    // Empty tells the client that there is no private bus for this application, so it goes on
    // using the shared one.
    if (m == "GetApplicationBusAddress") return reply(g_variant_new("(s)", ""));
    return reply(nullptr);  // the event listeners: every event is sent, whoever listens
  }
  if (i == kComponent && ATK_IS_COMPONENT(object)) {
    // A method not matched in this block, or in one of those after it, falls down to the
    // unknown-method error at the end.
    AtkComponent* c = ATK_COMPONENT(object);
    gint x = 0, y = 0, width = 0, height = 0;
    guint type = 0;
    if (m == "GetExtents") {
      g_variant_get(parameters, "(u)", &type);
      // AT-SPI numbers screen, window and parent coordinates as ATK does, so the caller's type can
      // be cast, unlike roles and states, which need their tables.
      atk_component_get_extents(c, &x, &y, &width, &height, static_cast<AtkCoordType>(type));
      return reply(g_variant_new("((iiii))", x, y, width, height));
    }
    if (m == "GetPosition") {
      g_variant_get(parameters, "(u)", &type);
      atk_component_get_extents(c, &x, &y, &width, &height, static_cast<AtkCoordType>(type));
      return reply(g_variant_new("(ii)", x, y));
    }
    if (m == "GetSize") {
      // The size does not depend on the coordinate type, so any would do; the position is asked
      // for and dropped.
      atk_component_get_extents(c, &x, &y, &width, &height, ATK_XY_WINDOW);
      return reply(g_variant_new("(ii)", width, height));
    }
    if (m == "Contains") {
      g_variant_get(parameters, "(iiu)", &x, &y, &type);
      return reply(
          g_variant_new("(b)", atk_component_contains(c, x, y, static_cast<AtkCoordType>(type))));
    }
    if (m == "GetAccessibleAtPoint") {
      g_variant_get(parameters, "(iiu)", &x, &y, &type);
      // This ATK call hands over a reference, or null where nothing is there. Reference() holds
      // the object for itself, so ours is released straight after; for null it gives the null
      // reference.
      AtkObject* at =
          atk_component_ref_accessible_at_point(c, x, y, static_cast<AtkCoordType>(type));
      GVariant* v = Reference(at);
      if (at != nullptr) g_object_unref(at);
      return reply(g_variant_new_tuple(&v, 1));
    }
    if (m == "GetLayer")
      return reply(g_variant_new("(u)", static_cast<guint>(atk_component_get_layer(c))));
    // "n" is a 16-bit integer, as the XML declares it, hence the narrowing.
    if (m == "GetMDIZOrder")
      return reply(g_variant_new("(n)", static_cast<gint16>(atk_component_get_mdi_zorder(c))));
    if (m == "GrabFocus") return reply(g_variant_new("(b)", atk_component_grab_focus(c)));
    if (m == "GetAlpha") return reply(g_variant_new("(d)", atk_component_get_alpha(c)));
  }
  if (i == kAction && ATK_IS_ACTION(object)) {
    AtkAction* a = ATK_ACTION(object);
    gint n = 0;
    if (m == "GetActions") {
      GVariantBuilder builder;
      g_variant_builder_init(&builder, G_VARIANT_TYPE("a(sss)"));
      // One (name, description, key binding) triple for each action; the builder copies the
      // strings.
      for (gint k = 0; k < atk_action_get_n_actions(a); ++k)
        g_variant_builder_add(&builder, "(sss)", Or(atk_action_get_name(a, k)),
                              Or(atk_action_get_description(a, k)),
                              Or(atk_action_get_keybinding(a, k)));
      GVariant* v = g_variant_builder_end(&builder);
      return reply(g_variant_new_tuple(&v, 1));
    }
    // The methods left in this interface each take a single action index, so it is read once for
    // them all. It is not checked here: an index out of range goes on to the object's own ATK
    // implementation.
    g_variant_get(parameters, "(i)", &n);
    if (m == "GetName") return reply(g_variant_new("(s)", Or(atk_action_get_name(a, n))));
    if (m == "GetLocalizedName")
      return reply(g_variant_new("(s)", Or(atk_action_get_localized_name(a, n))));
    if (m == "GetDescription")
      return reply(g_variant_new("(s)", Or(atk_action_get_description(a, n))));
    if (m == "GetKeyBinding")
      return reply(g_variant_new("(s)", Or(atk_action_get_keybinding(a, n))));
    if (m == "DoAction") return reply(g_variant_new("(b)", atk_action_do_action(a, n)));
  }
  if (i == kText && ATK_IS_TEXT(object)) {
    AtkText* t = ATK_TEXT(object);
    // Shared by the methods below, each with its own meaning: mostly a is the offset asked about,
    // while b and c receive the start and end of what was found. Starting at 0, they are a defined
    // answer if ATK leaves them alone.
    gint a = 0, b = 0, c = 0;
    guint kind = 0;
    gboolean flag = FALSE;
    const gchar* s = nullptr;
    if (m == "GetText") {
      g_variant_get(parameters, "(ii)", &a, &b);
      // The offsets go to ATK unchanged, so the object's own text code settles what a special end,
      // such as -1, means.
      GVariant* v = TakeString(atk_text_get_text(t, a, b));
      return reply(g_variant_new_tuple(&v, 1));
    }
    if (m == "GetStringAtOffset" || m == "GetTextAtOffset" || m == "GetTextBeforeOffset" ||
        m == "GetTextAfterOffset") {
      // The second argument is a granularity for GetStringAtOffset and a boundary for the other
      // three; both are cast, as the numbers are the same in AT-SPI and ATK.
      g_variant_get(parameters, "(iu)", &a, &kind);
      gchar* text = nullptr;
      // By boundary too, as screen readers still ask, through ATK's calls of that kind.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      if (m == "GetStringAtOffset")
        text = atk_text_get_string_at_offset(t, a, static_cast<AtkTextGranularity>(kind), &b, &c);
      else if (m == "GetTextAtOffset")
        text = atk_text_get_text_at_offset(t, a, static_cast<AtkTextBoundary>(kind), &b, &c);
      else if (m == "GetTextBeforeOffset")
        text = atk_text_get_text_before_offset(t, a, static_cast<AtkTextBoundary>(kind), &b, &c);
      else
        text = atk_text_get_text_after_offset(t, a, static_cast<AtkTextBoundary>(kind), &b, &c);
      G_GNUC_END_IGNORE_DEPRECATIONS
      if (text == nullptr) b = c = 0;
      // TakeString frees the text and turns a null one into "", so with the offsets reset above
      // "nothing there" is told as ("", 0, 0).
      GVariant* v[] = {TakeString(text), g_variant_new_int32(b), g_variant_new_int32(c)};
      return reply(g_variant_new_tuple(v, 3));
    }
    if (m == "GetCharacterAtOffset") {
      g_variant_get(parameters, "(i)", &a);
      return reply(
          g_variant_new("(i)", static_cast<gint32>(atk_text_get_character_at_offset(t, a))));
    }
    if (m == "SetCaretOffset") {
      g_variant_get(parameters, "(i)", &a);
      return reply(g_variant_new("(b)", atk_text_set_caret_offset(t, a)));
    }
    if (m == "GetAttributeValue") {
      // "&s" borrows the attribute's name from the parameters, which live until the call is
      // answered.
      g_variant_get(parameters, "(i&s)", &a, &s);
      std::string value;
      // The value is copied out because the set that holds it is freed before the reply. An
      // attribute that is not in the set is answered with "".
      AtkAttributeSet* set = atk_text_get_run_attributes(t, a, &b, &c);
      for (GSList* l = set; l != nullptr; l = l->next)
        if (const auto* attribute = static_cast<AtkAttribute*>(l->data);
            g_strcmp0(attribute->name, s) == 0)
          value = Or(attribute->value);
      atk_attribute_set_free(set);
      return reply(g_variant_new("(s)", value.c_str()));
    }
    if (m == "GetAttributes" || m == "GetAttributeRun") {
      if (m == "GetAttributes")
        g_variant_get(parameters, "(i)", &a);
      else
        g_variant_get(parameters, "(ib)", &a, &flag);
      // If ATK reports no run, the answer is an empty one at the offset asked for: for 5, no
      // attributes from 5 to 5.
      b = c = a;
      // The order matters: the first element's call fills b and c, which the next two read. A
      // braced list is evaluated from left to right; as plain function arguments the order would
      // not be fixed.
      GVariant* v[] = {Attributes(atk_text_get_run_attributes(t, a, &b, &c)),
                       g_variant_new_int32(b), g_variant_new_int32(c)};
      return reply(g_variant_new_tuple(v, 3));
    }
    if (m == "GetDefaultAttributes" || m == "GetDefaultAttributeSet") {
      GVariant* v = Attributes(atk_text_get_default_attributes(t));
      return reply(g_variant_new_tuple(&v, 1));
    }
    if (m == "GetCharacterExtents") {
      g_variant_get(parameters, "(iu)", &a, &kind);
      gint x = 0, y = 0, w = 0, h = 0;
      atk_text_get_character_extents(t, a, &x, &y, &w, &h, static_cast<AtkCoordType>(kind));
      return reply(g_variant_new("(iiii)", x, y, w, h));
    }
    if (m == "GetRangeExtents") {
      g_variant_get(parameters, "(iiu)", &a, &b, &kind);
      // Zeroed first, so that an object which fills in nothing is answered with an empty rectangle
      // rather than with stray values.
      AtkTextRectangle r{};
      atk_text_get_range_extents(t, a, b, static_cast<AtkCoordType>(kind), &r);
      return reply(g_variant_new("(iiii)", r.x, r.y, r.width, r.height));
    }
    if (m == "GetOffsetAtPoint") {
      g_variant_get(parameters, "(iiu)", &a, &b, &kind);
      return reply(g_variant_new(
          "(i)", atk_text_get_offset_at_point(t, a, b, static_cast<AtkCoordType>(kind))));
    }
    if (m == "GetNSelections") return reply(g_variant_new("(i)", atk_text_get_n_selections(t)));
    if (m == "GetSelection") {
      g_variant_get(parameters, "(i)", &a);
      // The selected text itself is not asked for and is freed at once; g_free accepts null.
      // Without a selection b and c can stay at 0.
      g_free(atk_text_get_selection(t, a, &b, &c));
      return reply(g_variant_new("(ii)", b, c));
    }
    if (m == "AddSelection") {
      g_variant_get(parameters, "(ii)", &a, &b);
      return reply(g_variant_new("(b)", atk_text_add_selection(t, a, b)));
    }
    if (m == "RemoveSelection") {
      g_variant_get(parameters, "(i)", &a);
      return reply(g_variant_new("(b)", atk_text_remove_selection(t, a)));
    }
    if (m == "SetSelection") {
      g_variant_get(parameters, "(iii)", &a, &b, &c);
      return reply(g_variant_new("(b)", atk_text_set_selection(t, a, b, c)));
    }
  }
  if (i == kEditableText && ATK_IS_EDITABLE_TEXT(object)) {
    AtkEditableText* e = ATK_EDITABLE_TEXT(object);
    // a is a position or start, b a length or end, depending on the method.
    gint a = 0, b = 0;
    const gchar* s = nullptr;
    if (m == "SetTextContents") {
      g_variant_get(parameters, "(&s)", &s);
      // ATK's editing calls return nothing, so here and below TRUE says that the request was
      // handed on, not that the text has changed. What became of it shows in the text events that
      // follow.
      atk_editable_text_set_text_contents(e, s);
      return reply(g_variant_new("(b)", TRUE));
    }
    if (m == "InsertText") {
      g_variant_get(parameters, "(i&si)", &a, &s, &b);
      // ATK takes the position by address and may move it past the inserted text; the D-Bus answer
      // has no place for that, so the new value is dropped.
      atk_editable_text_insert_text(e, s, b, &a);
      return reply(g_variant_new("(b)", TRUE));
    }
    // The four methods left differ in their arguments: PasteText has a position only, the others a
    // start and an end. With "(i)" the spare &b is not read and b stays 0.
    g_variant_get(parameters, m == "PasteText" ? "(i)" : "(ii)", &a, &b);
    if (m == "CopyText") {
      atk_editable_text_copy_text(e, a, b);
      // CopyText has no out argument in the XML, so its answer must be empty; the boolean sent for
      // the other three would not match.
      return reply(nullptr);
    }
    // At most one of these three matches, and all share the reply below.
    if (m == "CutText") atk_editable_text_cut_text(e, a, b);
    if (m == "DeleteText") atk_editable_text_delete_text(e, a, b);
    if (m == "PasteText") atk_editable_text_paste_text(e, a);
    return reply(g_variant_new("(b)", TRUE));
  }
  // Reached where the object does not implement the interface, or a block above knew no such
  // method; without this answer the caller would wait until its timeout.
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "%s.%s is not served at %s", interface, method, path);
}

// The part of Call for the interface that every object has. The object is not null, as Call has
// checked, and here too each path answers once.
void TOwnBridge::CallAccessible(AtkObject* object, const gchar* method, GVariant* parameters,
                                GDBusMethodInvocation* invocation) {
  const std::string_view m(method);
  const auto reply = [invocation](GVariant* v) {
    g_dbus_method_invocation_return_value(invocation, v);
  };
  // For answers that are already a GVariant, such as an array or a reference: wraps it in the
  // one-element tuple that D-Bus needs, which takes the floating value over.
  const auto one = [&](GVariant* v) { reply(g_variant_new_tuple(&v, 1)); };
  if (m == "GetChildAtIndex") {
    gint index = 0;
    g_variant_get(parameters, "(i)", &index);
    // Hands over a reference, released once Reference() has the object. A null child is answered
    // with the null reference, not with an error.
    AtkObject* child = atk_object_ref_accessible_child(object, index);
    GVariant* v = Reference(child);
    if (child != nullptr) g_object_unref(child);
    return one(v);
  }
  if (m == "GetChildren") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(so)"));
    // The count is read once, before the loop. A child that has gone is skipped, so the list can
    // be shorter than ChildCount.
    for (gint k = 0, n = atk_object_get_n_accessible_children(object); k < n; ++k) {
      AtkObject* child = atk_object_ref_accessible_child(object, k);
      if (child == nullptr) continue;
      g_variant_builder_add_value(&builder, Reference(child));
      g_object_unref(child);
    }
    return one(g_variant_builder_end(&builder));
  }
  // The root's parent is the registry's desktop, not an ATK object, so ATK has no index to give
  // for it and -1 says so.
  if (m == "GetIndexInParent")
    return reply(
        g_variant_new("(i)", object == FRoot ? -1 : atk_object_get_index_in_parent(object)));
  if (m == "GetRelationSet") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ua(so))"));
    // An object without a relation set is answered with an empty array.
    if (AtkRelationSet* set = atk_object_ref_relation_set(object)) {
      for (gint k = 0; k < atk_relation_set_get_n_relations(set); ++k) {
        AtkRelation* relation = atk_relation_set_get_relation(set, k);
        GVariantBuilder targets;
        g_variant_builder_init(&targets, G_VARIANT_TYPE("a(so)"));
        // Borrowed from the relation, so it is not freed here. A target gets its number and path
        // through Reference() even if no client has come to it through the tree yet.
        GPtrArray* those = atk_relation_get_target(relation);
        for (guint t = 0; those != nullptr && t < those->len; ++t)
          g_variant_builder_add_value(&targets, Reference(ATK_OBJECT(g_ptr_array_index(those, t))));
        // "@a(so)" takes a finished variant as it is, where "a(so)" would expect a builder.
        g_variant_builder_add(
            &builder, "(u@a(so))",
            static_cast<guint>(RelationOf(atk_relation_get_relation_type(relation))),
            g_variant_builder_end(&targets));
      }
      g_object_unref(set);
    }
    return one(g_variant_builder_end(&builder));
  }
  // Fetched once for the three role questions below.
  const AtkRole role = atk_object_get_role(object);
  if (m == "GetRole") return reply(g_variant_new("(u)", static_cast<guint>(RoleOf(role))));
  if (m == "GetRoleName") return reply(g_variant_new("(s)", Or(atk_role_get_name(role))));
  if (m == "GetLocalizedRoleName")
    return reply(g_variant_new("(s)", Or(atk_role_get_localized_name(role))));
  if (m == "GetState") {
    // AT-SPI sends the states as a bit set in two 32-bit words, the low one first. A state
    // numbered 12 becomes bit 12 of word 0, and one numbered 41 becomes bit 9 of word 1 (41 / 32 =
    // 1, 41 % 32 = 9). The two words cover numbers up to 63.
    guint32 bits[2] = {0, 0};
    AtkStateSet* set = atk_object_ref_state_set(object);
    for (const auto& [atk, atspi] : kStates)
      if (set != nullptr && atk_state_set_contains_state(set, atk))
        bits[atspi / 32] |= 1U << (atspi % 32);
    if (set != nullptr) g_object_unref(set);
    // The fixed array copies the words, so the local ones may go out of scope.
    return reply(g_variant_new(
        "(@au)", g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, bits, 2, sizeof(guint32))));
  }
  if (m == "GetAttributes") return one(Attributes(atk_object_get_attributes(object)));
  // The application is the root, whichever object is asked.
  if (m == "GetApplication") return one(Reference(FRoot));
  if (m == "GetInterfaces") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const char* name : InterfacesOf(object, object == FRoot))
      g_variant_builder_add(&builder, "s", name);
    return one(g_variant_builder_end(&builder));
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "%s.%s is not served", kAccessible, method);
}

// -- Events ----------------------------------------------------------------------------------

void TOwnBridge::Signal(AtkObject* object, const char* interface, const char* member,
                        const char* detail, gint detail1, gint detail2, GVariant* data) {
  // The event's trailing property dictionary, left empty. g_variant_new ends and clears the
  // builder when it reads "a{sv}", so it must not be used again.
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // The first event about an object also gives it its number, so a listener can call back to the
  // sender it is told of.
  const std::string path = PathOf(object);
  // No destination, so the signal goes to whoever on the bus listens for it. The data is boxed as
  // a variant, which takes over its floating reference; callers pass a fresh one and do not
  // release it. A failure to send is not reported.
  g_dbus_connection_emit_signal(
      FConnection, nullptr, path.c_str(), interface, member,
      g_variant_new("(siiva{sv})", detail, detail1, detail2, data, &properties), nullptr);
}

// Translates one ATK signal, named with its detail, into an AT-SPI event. args must hold that
// signal's own arguments, in ATK's order and types, as va_arg cannot check them. A signal without
// a branch here is dropped.
void TOwnBridge::Emit(AtkObject* object, const char* signal, va_list args) {
  constexpr const char* kObject = "org.a11y.atspi.Event.Object";
  constexpr const char* kWindow = "org.a11y.atspi.Event.Window";
  const std::string_view s(signal);
  if (s == "children-changed::add" || s == "children-changed::remove") {
    // Read into locals one by one, since va_arg must follow the order of the arguments and calls
    // inside one argument list have no fixed order; the text branch below does the same.
    const guint index = va_arg(args, guint);
    auto* child = static_cast<AtkObject*>(va_arg(args, gpointer));
    Signal(object, kObject, "ChildrenChanged", s == "children-changed::add" ? "add" : "remove",
           static_cast<gint>(index), 0, Reference(child));
  } else if (s == "text-insert" || s == "text-remove") {
    const gint at = va_arg(args, gint);
    const gint length = va_arg(args, gint);
    const char* text = va_arg(args, const char*);
    // ATK's "remove" is AT-SPI's "delete". Inserting "ab" at 3 is told as TextChanged with
    // "insert", 3, 2 and "ab".
    Signal(object, kObject, "TextChanged", s == "text-insert" ? "insert" : "delete", at, length,
           g_variant_new_string(Or(text)));
  } else if (s == "text-caret-moved") {
    // The new offset goes in the first detail number; the data is a mere filler, as the event's
    // form demands some value.
    Signal(object, kObject, "TextCaretMoved", "", va_arg(args, gint), 0, g_variant_new_int32(0));
  } else if (s == "announcement") {
    Signal(object, kObject, "Announcement", "", 0, 0,
           g_variant_new_string(Or(va_arg(args, const char*))));
  } else if (s == "create" || s == "activate") {
    // Window events carry the window's name as their data, read as the event is sent.
    Signal(object, kWindow, s == "create" ? "Create" : "Activate", "", 0, 0,
           g_variant_new_string(Or(atk_object_get_name(object))));
  } else if (s == "focus-event") {
    // The flag says whether focus came or went; a loss sends nothing from here.
    if (va_arg(args, gboolean))
      Signal(object, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, g_variant_new_int32(0));
  }
}

// The event's detail is ATK's name of the state, such as "focused", with 1 for set and 0 for
// cleared, so it needs no entry in kStates. A client that asks with GetState afterwards is
// answered from the object's state set, so that should already hold the new value.
void TOwnBridge::StateChanged(AtkObject* object, AtkStateType state, bool on) {
  Signal(object, "org.a11y.atspi.Event.Object", "StateChanged", atk_state_type_get_name(state),
         on ? 1 : 0, 0, g_variant_new_int32(0));
}

// Reads the name as it sends, so it is to be called after the object has its new name; before that
// it would announce the old one.
void TOwnBridge::NameChanged(AtkObject* object) {
  Signal(object, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0, 0,
         g_variant_new_string(Or(atk_object_get_name(object))));
}

}  // namespace Edita::AtSpi
