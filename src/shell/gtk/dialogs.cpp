/*
 * Shows GTK's native file choosers for the page's open and save requests and answers each request
 * once. Each dialog is a heap DialogRun that show hands to the chooser's response callback. finish
 * resolves the answer and deletes the run, and the run's destructor destroys and unrefs the
 * chooser. Filters are tagged with their position so that the chosen one can be found again. In a
 * save, the chosen filter's extension may change the typed name; if the changed name exists, a
 * separate replace question runs first and cancelling it shows the chooser again.
 */
#include "shell/gtk/dialogs.h"

#include <memory>
#include <string>
#include <vector>

#include "services/dialog_options.h"

namespace varnel {
namespace {

// Key under which each GtkFileFilter carries its one-based position in DialogRun::filters.
constexpr const char* kFilterIndexKey = "varnel-filter-index";

// One dialog from showing to answering; owns the chooser.
struct DialogRun {
  GtkFileChooserNative* chooser = nullptr;
  GtkWindow* parent = nullptr;
  Resolver resolver;
  // save selects the save branch in on_response; multiple shapes the open answer.
  bool save = false;
  bool multiple = false;
  std::vector<FileFilter> filters;

  ~DialogRun() {
    if (chooser) {
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
      g_object_unref(chooser);
    }
  }
};

// Takes ownership of a GLib string and frees it; null becomes an empty string.
std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool is_folder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

void add_filters(DialogRun& run) {
  for (std::size_t i = 0; i < run.filters.size(); ++i) {
    const FileFilter& filter = run.filters[i];
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    // Stored as i + 1, so a filter without the key reads back as 0 and is told apart from the
    // first filter.
    g_object_set_data(G_OBJECT(gtk_filter), kFilterIndexKey, GSIZE_TO_POINTER(i + 1));
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(run.chooser), gtk_filter);  // takes the reference
  }
}

const FileFilter* chosen_filter(const DialogRun& run) {
  GtkFileFilter* gtk_filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(run.chooser));
  // With no filter selected, the first filter stands in, or null when there are no filters.
  if (!gtk_filter) return run.filters.empty() ? nullptr : &run.filters.front();
  std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(gtk_filter), kFilterIndexKey));
  // Example: the second filter was tagged 2, so index 2 gives filters[1]. An index of 0 or one
  // past the end gives null.
  return index >= 1 && index <= run.filters.size() ? &run.filters[index - 1] : nullptr;
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* it = names; it; it = it->next) paths.push_back(take_string(static_cast<gchar*>(it->data)));
  g_slist_free(names);
  return paths;
}

void finish(DialogRun* run, Json answer) {
  run->resolver.resolve(Answer::value(std::move(answer)));
  // The resolver is used first, then the run and its chooser are freed; the run must not be
  // touched after this.
  delete run;
}

void on_replace_response(GtkDialog* dialog, gint response, gpointer data);

// The dialog confirmed overwriting the name as typed; with the extension added
// the name is another one, so replacing that file is asked for separately.
void confirm_replace(DialogRun* run, const std::string& path) {
  gchar* base = g_path_get_basename(path.c_str());
  GtkWidget* dialog = gtk_message_dialog_new(run->parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                             "A file named \u201c%s\u201d already exists. Do you want to replace it?",
                                             base);
  g_free(base);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "Replacing it will overwrite its contents.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Replace", GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(replace), "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // The full path travels with the message dialog and is freed with it, so the response handler
  // can read it.
  g_object_set_data_full(G_OBJECT(dialog), "varnel-path", g_strdup(path.c_str()), g_free);
  g_signal_connect(dialog, "response", G_CALLBACK(on_replace_response), run);
  gtk_widget_show(dialog);
}

void on_replace_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  std::string path = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), "varnel-path"));
  // The path was copied just above, because destroying the dialog frees the stored string.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == GTK_RESPONSE_ACCEPT) {
    finish(run, path);
    return;
  }
  // Back to choosing, with the full name proposed.
  gchar* base = g_path_get_basename(path.c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(run->chooser), base);
  g_free(base);
  // The same run stays alive, and the chooser's next response goes back through on_response.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->chooser));
}

void on_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  if (response != GTK_RESPONSE_ACCEPT) {
    // Cancelling or closing the chooser answers null.
    finish(run, nullptr);
    return;
  }
  auto* chooser = GTK_FILE_CHOOSER(run->chooser);
  if (!run->save) {
    finish(run, open_dialog_answer(chosen_paths(chooser), run->multiple));
    return;
  }
  std::string typed = take_string(gtk_file_chooser_get_filename(chooser));
  if (typed.empty()) {
    finish(run, nullptr);
    return;
  }
  // with_filter_extension may return a name other than the one typed, and the chooser's own
  // overwrite check only saw the typed one.
  std::string path = with_filter_extension(typed, chosen_filter(*run));
  // An unchanged name, or a changed one that does not exist yet, answers at once.
  if (path != typed && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    confirm_replace(run, path);
    return;
  }
  finish(run, path);
}

void show(std::unique_ptr<DialogRun> run) {
  g_signal_connect(run->chooser, "response", G_CALLBACK(on_response), run.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->chooser), TRUE);
  // Ownership passes to the callbacks here. release() gives up the unique_ptr so the run outlives
  // show, and finish later deletes it.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(run.release()->chooser));
}

std::string documents_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // Falls back to the home folder when the documents folder is unset or is not a directory.
  if (documents && is_folder(documents)) return documents;
  return g_get_home_dir();
}

}  // namespace

void show_open_dialog(GtkWindow* parent, Invoke& invoke) {
  auto options = read_open_dialog_options(invoke.name, std::get<Json>(invoke.payload));
  if (!options) {
    invoke.resolver.resolve(Answer::reject(options.error()));
    return;
  }
  auto run = std::make_unique<DialogRun>();
  run->parent = parent;
  run->resolver = invoke.resolver;
  run->multiple = options->multiple;
  run->filters = options->filters;
  const char* title = options->title ? options->title->c_str() : (options->directory ? "Choose a Folder" : "Open");
  run->chooser = gtk_file_chooser_native_new(
      title, parent, options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(run->chooser);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options->multiple);
  if (!options->directory) add_filters(*run);
  if (options->default_path && !options->default_path->empty()) {
    const std::string& start = *options->default_path;
    // A folder becomes the current folder; any other path is proposed as the selected file.
    if (is_folder(start)) gtk_file_chooser_set_current_folder(chooser, start.c_str());
    else gtk_file_chooser_set_filename(chooser, start.c_str());
  }
  show(std::move(run));
}

void show_save_dialog(GtkWindow* parent, Invoke& invoke) {
  auto options = read_save_dialog_options(invoke.name, std::get<Json>(invoke.payload));
  if (!options) {
    invoke.resolver.resolve(Answer::reject(options.error()));
    return;
  }
  auto run = std::make_unique<DialogRun>();
  run->parent = parent;
  run->resolver = invoke.resolver;
  run->save = true;
  run->filters = options->filters;
  run->chooser = gtk_file_chooser_native_new(options->title ? options->title->c_str() : "Save", parent,
                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(run->chooser);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(*run);
  std::string start_path = options->default_path.value_or("");
  // start_location splits the default path into a folder and a name. A folder that is empty or not
  // a directory is replaced by the documents folder.
  StartLocation start = start_location(start_path, !start_path.empty() && is_folder(start_path));
  std::string folder = !start.folder.empty() && is_folder(start.folder) ? start.folder : documents_folder();
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (!start.name.empty()) gtk_file_chooser_set_current_name(chooser, start.name.c_str());
  show(std::move(run));
}

}  // namespace varnel
