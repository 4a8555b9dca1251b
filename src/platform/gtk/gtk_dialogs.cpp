#include "platform/gtk/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell.hpp"

namespace quorvane::platform {
namespace {

// A confirmation that is accepted answers an empty list.
using Picks = std::optional<std::vector<PickedItem>>;

// One dialog from the worker's request to its answer. The answer is given
// once: by the dialog's response, or as cancelled when the backend closes.
struct Request {
  std::mutex mutex;
  bool done = false;
  std::promise<Picks> answer;
  GtkFileChooserNative* dialog = nullptr;  // main thread only
  GtkWidget* question = nullptr;           // main thread only

  bool finished() {
    std::lock_guard lock(mutex);
    return done;
  }
  void finish(Picks picks) {
    std::lock_guard lock(mutex);
    if (done) return;
    done = true;
    answer.set_value(std::move(picks));
  }
};

// Shared with the jobs posted to the main thread, which may outlive the backend.
struct Registry {
  std::mutex mutex;
  bool closed = false;
  std::set<std::shared_ptr<Request>> open;
};

struct DialogSpec {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  FileFilter filter;
  bool multiple = false;
  std::string current_name;
  std::optional<std::string> start_folder;
  std::optional<ConfirmDialogOptions> confirm;  // set: a question instead of a file chooser
};

// GTK 3 filter patterns are case-sensitive: "md" becomes "*.[mM][dD]".
std::string caseless_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    char lower = g_ascii_tolower(c);
    char upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

bool has_extension(const std::string& name) {
  auto slash = name.find_last_of('/');
  std::string_view file = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  auto dot = file.find_last_of('.');
  return dot != std::string_view::npos && dot != 0;
}

Picks chosen_files(GtkFileChooser* chooser) {
  std::vector<PickedItem> picks;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item; item = item->next) {
    auto* file = G_FILE(item->data);
    if (char* path = g_file_get_path(file)) {
      picks.push_back({PickedItem::Kind::path, path});
      g_free(path);
    } else {
      char* uri = g_file_get_uri(file);
      picks.push_back({PickedItem::Kind::url, uri ? uri : ""});
      g_free(uri);
    }
  }
  g_slist_free_full(files, g_object_unref);
  return picks;
}

struct ResponseData {
  std::shared_ptr<Request> request;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto& request = static_cast<ResponseData*>(data)->request;
  Picks picks;
  if (response == GTK_RESPONSE_ACCEPT) picks = chosen_files(GTK_FILE_CHOOSER(dialog));
  request->dialog = nullptr;
  request->finish(std::move(picks));
  // The reference taken at creation; this also frees `data`.
  g_object_unref(dialog);
}

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& request = static_cast<ResponseData*>(data)->request;
  Picks answer;
  if (response == GTK_RESPONSE_ACCEPT) answer.emplace();
  request->question = nullptr;
  request->finish(std::move(answer));
  // Also frees `data`.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Main thread. Cancel is the default, so Enter never replaces a file unasked.
void show_question(const std::shared_ptr<Request>& request, const ConfirmDialogOptions& options) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             options.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  // Its first letter is the button's mnemonic, as on Cancel.
  const std::string accept_label = "_" + options.accept_label;
  GtkWidget* accept = gtk_dialog_add_button(GTK_DIALOG(dialog), accept_label.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(accept), "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  request->question = dialog;
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_question_response), new ResponseData{request},
      [](gpointer data, GClosure*) { delete static_cast<ResponseData*>(data); }, GConnectFlags{});
  gtk_widget_show(dialog);
}

// Main thread. Shown without a nested main loop: the answer comes through "response".
void show_dialog(const std::shared_ptr<Request>& request, const DialogSpec& spec) {
  if (request->finished()) return;  // the backend closed before the loop got here
  if (spec.confirm) return show_question(request, *spec.confirm);
  GtkFileChooserNative* native = gtk_file_chooser_native_new(nullptr, nullptr, spec.action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(native);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.filter.name.c_str());
  for (const auto& extension : spec.filter.extensions)
    gtk_file_filter_add_pattern(filter, caseless_pattern(extension).c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  if (spec.action == GTK_FILE_CHOOSER_ACTION_OPEN) {
    gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  } else {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (spec.start_folder) gtk_file_chooser_set_current_folder(chooser, spec.start_folder->c_str());
    gtk_file_chooser_set_current_name(chooser, spec.current_name.c_str());
  }
  request->dialog = native;
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_response), new ResponseData{request},
      [](gpointer data, GClosure*) { delete static_cast<ResponseData*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(Shell& shell) : shell_(shell), registry_(std::make_shared<Registry>()) {}
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;

  ~GtkDialogs() override { close(); }

  void close() override {
    std::set<std::shared_ptr<Request>> open;
    {
      std::lock_guard lock(registry_->mutex);
      registry_->closed = true;
      open.swap(registry_->open);
    }
    for (const auto& request : open) {
      if (GtkFileChooserNative* native = std::exchange(request->dialog, nullptr)) {
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
        g_object_unref(native);
      }
      if (GtkWidget* question = std::exchange(request->question, nullptr)) gtk_widget_destroy(question);
      request->finish(std::nullopt);
    }
  }

  Picks pick_files(const OpenDialogOptions& options) override {
    return run({GTK_FILE_CHOOSER_ACTION_OPEN, options.filter, options.multiple, {}, std::nullopt, std::nullopt});
  }

  std::optional<PickedItem> pick_save_file(const SaveDialogOptions& options) override {
    // GTK cannot add an extension to a typed name, so the suggested name
    // carries it and the caller guards the rest.
    std::string name = options.suggested_name;
    if (options.default_extension && !has_extension(name)) name += "." + *options.default_extension;
    auto picks = run(
        {GTK_FILE_CHOOSER_ACTION_SAVE, options.filter, false, std::move(name), options.start_folder, std::nullopt});
    if (!picks || picks->empty()) return std::nullopt;
    return std::move(picks->front());
  }

  bool confirm(const ConfirmDialogOptions& options) override {
    DialogSpec spec;
    spec.confirm = options;
    return run(std::move(spec)).has_value();
  }

 private:
  // Worker thread: posts the dialog to the main thread and waits for its answer.
  Picks run(DialogSpec spec) {
    // The main thread cannot wait for a dialog that only it can show.
    if (shell_.on_main_thread()) return std::nullopt;
    // Held here: the backend may be gone by the time the answer comes.
    std::shared_ptr<Registry> registry = registry_;
    auto request = std::make_shared<Request>();
    auto answer = request->answer.get_future();
    {
      std::lock_guard lock(registry->mutex);
      if (registry->closed) return std::nullopt;
      registry->open.insert(request);
    }
    shell_.post_to_main([request, spec = std::move(spec)] { show_dialog(request, spec); });
    Picks picks = answer.get();
    std::lock_guard lock(registry->mutex);
    registry->open.erase(request);
    return picks;
  }

  Shell& shell_;
  std::shared_ptr<Registry> registry_;
};

}  // namespace

std::unique_ptr<Dialogs> make_gtk_dialogs(Shell& shell) { return std::make_unique<GtkDialogs>(shell); }

}  // namespace quorvane::platform
