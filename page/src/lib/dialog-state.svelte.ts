// Which of the three dialogs is open and what they edit, and the one way a
// dialog closes. The new-snippet dialog's values outlive it: closing keeps
// them, only a save empties them.

export type ViewedSnippet = { title: string; content: string; tags: string[] | null };

/** The dialogs, by the names they are marked with (data-dialog). */
export type DialogName = 'new-snippet' | 'snippet-viewer' | 'settings';

/** How long after a save that closed its dialog the focus goes back. */
const focusAfterSaveMs = 100;

export class DialogState {
	newSnippetOpen = $state(false);
	newSnippetTitle = $state('');
	newSnippetContent = $state('');
	newSnippetTags = $state('');
	viewedSnippet = $state<ViewedSnippet | null>(null);
	settingsOpen = $state(false);
	/**
	 * Why the stored settings could not be loaded, while they cannot: the
	 * settings dialog then asks for them again and offers no save.
	 */
	settingsReadError = $state<string | null>(null);

	readonly #returnFocus: () => void;

	/** `returnFocus` puts the keyboard focus where typing goes on once no dialog is open. */
	constructor(returnFocus: () => void) {
		this.#returnFocus = returnFocus;
	}

	/** While any dialog is open the launcher's own keys and wheel do nothing. */
	get open(): boolean {
		return this.newSnippetOpen || this.settingsOpen || this.viewedSnippet !== null;
	}

	/**
	 * Closes a dialog, by whichever of its ways (Escape, its buttons, a save,
	 * a deletion), and hands the focus back: once the dialog is gone and
	 * unless another one is still open, or for a save a moment later.
	 */
	close(name: DialogName, after: 'cancel' | 'save' = 'cancel'): void {
		switch (name) {
			case 'new-snippet':
				this.newSnippetOpen = false;
				break;
			case 'snippet-viewer':
				this.viewedSnippet = null;
				break;
			case 'settings':
				this.settingsOpen = false;
				break;
		}
		if (after === 'save') {
			setTimeout(() => this.#returnFocus(), focusAfterSaveMs);
			return;
		}
		// A microtask: the dialog has been taken from the page by then.
		queueMicrotask(() => {
			if (!this.open) this.#returnFocus();
		});
	}
}
