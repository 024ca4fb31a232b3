// The search box as the components that move the keyboard focus see it. The
// search bar that draws the box binds its element here; the page, the tab
// buttons, the result list and the dialogs put the focus back into it. The
// page's state never touches the element.

export class SearchBox {
	element: HTMLInputElement | null = null;

	focus(): void {
		this.element?.focus();
	}

	/** Whether the box holds the keyboard focus. */
	get focused(): boolean {
		return this.element !== null && document.activeElement === this.element;
	}
}
