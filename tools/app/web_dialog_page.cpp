// web_dialog_page.cpp — an exported dialog as a page.
#include "web_dialog_page.h"

#include <charconv>

#include "uihost.h"
#include "web_actions.h"

namespace {

// How long a page waits for the message box a double click may raise, and for a dialog to
// end after a button or key that may end it.
constexpr int kRequestWaitMs = 1000;
constexpr int kEndWaitMs = 300;

// The script of a dialog page: a slider's moves are posted as they happen (one at a time,
// the newest position last) and the answer's picture, texts and other sliders replace the
// page's; a double click in the dialog is posted with its point.
constexpr char kDialogScript[] = R"(<script>
(function () {
  const shown = document.querySelector('.quorl-dialog');
  const form = shown && shown.closest('form');
  if (!form) return;
  let busy = false, again = false;
  async function send(extra) {
    if (busy) { again = true; return; }
    busy = true;
    document.body.dataset.quorlBusy = '1';
    do {
      again = false;
      const body = new URLSearchParams(new FormData(form));
      for (const [k, v] of Object.entries(extra || {})) body.set(k, v);
      // PAPPL takes a form only of exactly this type, without a character set.
      const reply = await fetch(form.action, {method: 'POST', body: body.toString(),
                                              headers: {'Content-Type': 'application/x-www-form-urlencoded'}});
      const next = new DOMParser().parseFromString(await reply.text(), 'text/html');
      const picture = next.querySelector('.quorl-dialog img.quorl-picture');
      const mine = document.querySelector('.quorl-dialog img.quorl-picture');
      if (picture && mine) mine.src = picture.src;
      const texts = document.querySelectorAll('.quorl-dialog .quorl-text');
      next.querySelectorAll('.quorl-dialog .quorl-text').forEach((t, i) => {
        if (texts[i]) texts[i].textContent = t.textContent;
      });
      const box = next.querySelector('.quorl-box');
      if (box) { form.requestSubmit(); return; }
    } while (again);
    busy = false;
    delete document.body.dataset.quorlBusy;
    document.body.dataset.quorlSent = String(Number(document.body.dataset.quorlSent || 0) + 1);
  }
  form.querySelectorAll('input.quorl-track').forEach((r) => r.addEventListener('input', () => send()));
  const dialog = form.querySelector('.quorl-dialog');
  if (dialog) dialog.addEventListener('dblclick', (e) => {
    const place = dialog.getBoundingClientRect();
    const input = document.createElement('input');
    input.type = 'hidden'; input.name = 'dblclick';
    input.value = Math.round(e.clientX - place.left) + ',' + Math.round(e.clientY - place.top);
    form.appendChild(input);
    form.requestSubmit();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    const input = document.createElement('input');
    input.type = 'hidden'; input.name = 'key'; input.value = 'escape';
    form.appendChild(input);
    form.requestSubmit();
  });
})();
</script>
)";

// "x,y" as a point, or false.
bool ParsePoint(const std::string& text, POINT* point) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto x = std::from_chars(begin, begin + comma, point->x);
    const auto y = std::from_chars(begin + comma + 1, end, point->y);
    return x.ec == std::errc() && x.ptr == begin + comma && y.ec == std::errc() && y.ptr == end;
}

}  // namespace

std::string ActOnDialog(PageSession& page, const Form& form) {
    auto& session = static_cast<DialogPageSession&>(page);
    if (form.count("answer") != 0) return AnswerFormRequest(form) ? "" : "That box is no longer open.";
    HWND window = session.dialog.Window();
    if (window == nullptr) return "The dialog has ended.";
    if (const auto point = form.find("dblclick"); point != form.end()) {
        POINT at{};
        if (!ParsePoint(point->second, &at) || !uihost::DoubleClick(window, at)) return "The dialog did not take that.";
        session.boxAsked = true;
        return {};
    }
    Form actions = form;
    if (actions.count("key") != 0) actions.erase("click");  // Esc wins over the button the form was sent with
    if (!ApplyDialogForm(window, actions)) return "The dialog did not take that.";
    if (actions.count("click") != 0 || actions.count("key") != 0) {
        // A button or key that ends the dialog ends it before the page is shown.
        if (uihost::WaitForWindowGone(window, kEndWaitMs)) WaitForEnd(session);
    }
    return {};
}

std::string DialogPageHtml(PageSession& page) {
    auto& session = static_cast<DialogPageSession&>(page);
    HWND window = session.dialog.Window();
    if (window == nullptr) return {};
    const int wait = session.boxAsked ? kRequestWaitMs : 0;
    session.boxAsked = false;
    return DialogHtml(window) + RequestHtml(window, wait) + kDialogScript;
}
