#include "core/page_settled.h"

namespace kavri {

const char* const page_settled_script = R"js(
  await document.fonts.ready;
  await new Promise((resolve) => {
    let timer;
    const observer = new MutationObserver(() => quiet());
    const quiet = () => {
      clearTimeout(timer);
      timer = setTimeout(() => { observer.disconnect(); resolve(); }, 300);
    };
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    quiet();
  });
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));)js";

} // namespace kavri
