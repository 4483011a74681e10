/*
 * Maps each command name to a handler that unpacks its arguments from the invoke and calls the
 * command routine, tagged to run on the calling thread or in the background. A registry built on
 * first use holds the fixed table, an optional extra list and a name index that points into both.
 * invoke_dispatch looks a name up, runs main-thread entries at once, and hands background ones to
 * the app's blocking runner with the invoke moved into shared ownership. Every handler runs inside
 * run_guarded, so a thrown std::exception becomes a rejection that still answers the resolver.
 */
#include "lib/dispatch.h"

#include <unordered_map>

#include "api/api_commands.h"
#include "files/file_commands.h"
#include "files/store_commands.h"
#include "lib/app_commands.h"
#include "lib/args.h"
#include "net/http_command.h"
#include "photos/heic_command.h"
#include "printing/print_commands.h"
#include "watch/watch_commands.h"

namespace varnel {
namespace {

using Handler = std::function<Answer(AppHandle&, const Invoke&)>;

// ui and pooled only fix the Runs value; the table picks one per command, so moving a command to
// another thread means swapping the helper.
CommandEntry ui(std::string name, Handler handler) { return {std::move(name), Runs::MainThread, std::move(handler)}; }
CommandEntry pooled(std::string name, Handler handler) {
  return {std::move(name), Runs::Background, std::move(handler)};
}

// Arguments are read in the order the command lists them; the first failure answers.
std::vector<CommandEntry> build_table() {
  return {
      pooled("fs_read",
             [](AppHandle&, const Invoke& inv) {
               Args args(inv.name, inv.payload);
               VARNEL_TRY(path, args.text("path"));
               return fs_read(path);
             }),
      pooled("fs_write",
             [](AppHandle&, const Invoke& inv) {
               // The body is raw bytes rather than JSON arguments, so the target path travels in
               // the x-path header; a missing header answers before the body is checked.
               VARNEL_TRY(path, read_required_header(inv.headers, "x-path"));
               VARNEL_TRY(bytes, expect_binary_payload(inv.payload));
               return fs_write(path, bytes);
             }),
      ui("fs_write_text",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(path, args.text("path"));
           VARNEL_TRY(text, args.text("text"));
           return fs_write_text(path, text);
         }),
      ui("fs_copy",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(from, args.text("from"));
           VARNEL_TRY(to, args.text("to"));
           VARNEL_TRY(unique, args.boolean("unique"));
           return fs_copy(from, to, unique);
         }),
      ui("fs_move_into",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(from, args.text("from"));
           // Keys use the page's camelCase spelling, such as toDir, not the local names.
           VARNEL_TRY(to_dir, args.text("toDir"));
           return fs_move_into(from, to_dir);
         }),
      ui("fs_list",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(path, args.text("path"));
           return fs_list(path);
         }),
      ui("fs_mkdir",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(path, args.text("path"));
           return fs_mkdir(path);
         }),
      ui("fs_exists",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(path, args.text("path"));
           return fs_exists(path);
         }),
      ui("fs_remove_own",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(path, args.text("path"));
           return fs_remove_own(path);
         }),
      ui("app_paths", [](AppHandle&, const Invoke&) { return app_paths(); }),
      ui("store_read",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(key, args.text("key"));
           return store_read(key);
         }),
      ui("store_write",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(key, args.text("key"));
           VARNEL_TRY(value, args.text("value"));
           return store_write(key, value);
         }),
      ui("store_delete",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(key, args.text("key"));
           return store_delete(key);
         }),
      ui("store_keys",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(prefix, args.text("prefix"));
           return store_keys(prefix);
         }),
      ui("asset_put", [](AppHandle&, const Invoke& inv) { return asset_put(inv.headers, inv.payload); }),
      ui("asset_get",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(id, args.text("id"));
           return asset_get(id);
         }),
      ui("asset_delete",
         [](AppHandle&, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(id, args.text("id"));
           return asset_delete(id);
         }),
      ui("asset_list", [](AppHandle&, const Invoke&) { return asset_list(); }),
      ui("app_info", [](AppHandle&, const Invoke&) { return app_info(); }),
      ui("quit_app", [](AppHandle& app, const Invoke&) { return quit_app(app); }),
      ui("show_main_window", [](AppHandle& app, const Invoke&) { return show_main_window(app); }),
      ui("set_close_to_tray",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(enabled, args.boolean("enabled"));
           return set_close_to_tray(app, enabled);
         }),
      ui("take_launch_files", [](AppHandle& app, const Invoke&) { return take_launch_files(app); }),
      ui("set_background_activity",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(active, args.boolean("active"));
           return set_background_activity(app, active);
         }),
      pooled("http_request", [](AppHandle&, const Invoke& inv) { return http_request(inv.headers, inv.payload); }),
      pooled("printers_list", [](AppHandle&, const Invoke&) { return printers_list(); }),
      pooled("print_images",
             [](AppHandle&, const Invoke& inv) {
               Args args(inv.name, inv.payload);
               // A list, a number and a JSON object are read in that order, so a bad paths value
               // is the one reported even when dpi is also wrong.
               VARNEL_TRY(paths, args.text_list("paths"));
               VARNEL_TRY(dpi, args.number("dpi"));
               VARNEL_TRY(options, args.object("options"));
               return print_images(paths, dpi, options);
             }),
      pooled("print_pdf",
             [](AppHandle&, const Invoke& inv) {
               Args args(inv.name, inv.payload);
               VARNEL_TRY(path, args.text("path"));
               VARNEL_TRY(options, args.object("options"));
               return print_pdf(path, options);
             }),
      pooled("heic_to_jpeg",
             [](AppHandle&, const Invoke& inv) {
               Args args(inv.name, inv.payload);
               VARNEL_TRY(path, args.text("path"));
               return heic_to_jpeg(path);
             }),
      ui("watch_start",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           // Every argument is read before the request is filled, so a failure on any key answers
           // before a half-filled request can reach watch_start.
           WatchRequest request;
           VARNEL_TRY(id, args.text("id"));
           VARNEL_TRY(path, args.text("path"));
           VARNEL_TRY(recursive, args.boolean("recursive"));
           VARNEL_TRY(poll, args.boolean("poll"));
           // pollIntervalSecs and excludeDirs go through optional readers, unlike the four keys
           // above.
           VARNEL_TRY(interval, args.optional_unsigned_integer("pollIntervalSecs"));
           VARNEL_TRY(exclude, args.optional_text_list("excludeDirs"));
           request.id = std::move(id);
           request.path = std::move(path);
           request.recursive = recursive;
           request.poll = poll;
           request.poll_interval_secs = interval;
           request.exclude_dirs = std::move(exclude);
           return watch_start(app, request);
         }),
      ui("watch_stop",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(id, args.text("id"));
           return watch_stop(app, id);
         }),
      ui("watch_list", [](AppHandle& app, const Invoke&) { return watch_list(app); }),
      ui("api_start",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           VARNEL_TRY(port, args.port("port"));
           VARNEL_TRY(bind_lan, args.boolean("bindLan"));
           VARNEL_TRY(token, args.text("token"));
           return api_start(app, port, bind_lan, token);
         }),
      ui("api_stop", [](AppHandle& app, const Invoke&) { return api_stop(app); }),
      ui("api_status", [](AppHandle& app, const Invoke&) { return api_status(app); }),
      ui("api_body",
         [](AppHandle& app, const Invoke& inv) {
           Args args(inv.name, inv.payload);
           // The body id is read as an unsigned integer, matching the 64-bit id that api_body
           // takes.
           VARNEL_TRY(id, args.unsigned_integer("id"));
           return api_body(app, id);
         }),
      ui("api_respond",
         [](AppHandle& app, const Invoke& inv) { return api_respond(app, inv.headers, inv.payload); }),
  };
}

// Members initialize before the constructor body runs, so table is already built when index fills
// the map.
struct Registry {
  std::vector<CommandEntry> table = build_table();
  std::vector<CommandEntry> extra;
  // Raw pointers into table and extra; any change to either vector invalidates them, which is why
  // install_extra_commands reindexes right after replacing extra.
  std::unordered_map<std::string, const CommandEntry*> by_name;

  Registry() { index(); }
  void index() {
    // emplace keeps the first entry for a name, so a table command shadows an extra command with
    // the same name; an extra fs_read would never be reached.
    by_name.clear();
    for (const auto& entry : table) by_name.emplace(entry.name, &entry);
    for (const auto& entry : extra) by_name.emplace(entry.name, &entry);
  }
};

Registry& registry() {
  // Function-local static: built on first use, with initialization the language makes thread-safe,
  // and shared by every caller.
  static Registry instance;
  return instance;
}

// Nothing is thrown across the bridge: an unexpected exception becomes a rejection.
Answer run_guarded(const CommandEntry& entry, AppHandle& app, const Invoke& invoke) {
  try {
    // A handler for fs_read throwing with what() "disk full" answers "fs_read failed: disk full";
    // anything not derived from std::exception is not caught here.
    return entry.handler(app, invoke);
  } catch (const std::exception& e) {
    return Answer::reject(entry.name + " failed: " + e.what());
  }
}

}  // namespace

// Only the fixed table is returned; extra commands are not in this list.
const std::vector<CommandEntry>& command_table() { return registry().table; }

void install_extra_commands(std::vector<CommandEntry> commands) {
  auto& reg = registry();
  // Replaces rather than appends: a second call drops the earlier extra commands.
  reg.extra = std::move(commands);
  reg.index();
}

bool invoke_dispatch(AppHandle& app, Invoke& invoke) {
  auto& reg = registry();
  auto it = reg.by_name.find(invoke.name);  // exact, case-sensitive bytes
  if (it == reg.by_name.end()) return false;
  const CommandEntry& entry = *it->second;

  if (entry.runs == Runs::MainThread) {
    // Answered on the calling thread before true is returned.
    invoke.resolver.resolve(run_guarded(entry, app, invoke));
    return true;
  }
  // The background task reads its own arguments, so even an argument error answers later.
  auto task = std::make_shared<Invoke>(std::move(invoke));
  // entry is captured by reference into the registry's vectors and app by reference, so both must
  // outlive the task; the resolver's once-only flag makes this the single answer.
  app.run_blocking([&app, &entry, task] { task->resolver.resolve(run_guarded(entry, app, *task)); });
  return true;
}

}  // namespace varnel
