// The search box as the components that move the keyboard focus see it. The
// search bar that draws the box binds its element here; the page, the tab
// buttons, the result list and the dialogs put the focus back into it. The
// page's state never touches the element.

export class SearchBox {
	element: HTMLInputElement | null = null;

	focus(): void {
		this.element?.focus();
	}

	/**
	 * Gives the box the focus by way of a blur when it has it already, so
	 * that the web view places its caret afresh: WebKitGTK sometimes leaves
	 * the caret of a shown window undrawn, and with a caret that does not
	 * blink nothing draws it again until it is placed anew. The caret is placed
	 * only when a frame is drawn between the blur and the focus, so the blur
	 * lasts two frames; a key pressed meanwhile brings the focus back at
	 * once, before its text goes in, and a click elsewhere keeps its focus.
	 */
	refocus(): void {
		const element = this.element;
		if (element === null) return;
		if (document.activeElement !== element) {
			element.focus();
			return;
		}
		const back = () => {
			window.removeEventListener('keydown', back, true);
			if (document.activeElement === null || document.activeElement === document.body) element.focus();
		};
		window.addEventListener('keydown', back, true);
		element.blur();
		requestAnimationFrame(() => requestAnimationFrame(back));
	}

	/** Whether the box holds the keyboard focus. */
	get focused(): boolean {
		return this.element !== null && document.activeElement === this.element;
	}
}
