// What the host tells the page without being asked. Only WebView2 carries
// such messages (chrome.webview's 'message' events); only those whose source
// is chrome.webview itself count, as a script of the page cannot forge one.

/**
 * Calls `changed` each time the host says the rows' icons were made again
 * (on Windows, once the applications' icons are drawn for a new scale), so
 * that the rows are fetched again; returns the stop.
 */
export function onIconsChanged(changed: () => void): () => void {
	const webview = (window as { chrome?: { webview?: EventTarget } }).chrome?.webview;
	if (!webview || typeof webview.addEventListener !== 'function') return () => {};
	const listener = (event: Event) => {
		const message = event as MessageEvent;
		const data: unknown = message.data;
		if (message.source !== webview || data === null || typeof data !== 'object') return;
		if ((data as { icons_changed?: unknown }).icons_changed === true) changed();
	};
	webview.addEventListener('message', listener);
	return () => webview.removeEventListener('message', listener);
}
