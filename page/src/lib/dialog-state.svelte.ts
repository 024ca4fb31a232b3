// Which of the three dialogs is open and what they edit. The new-snippet
// dialog's values outlive it: closing keeps them, only a save empties them.

export type ViewedSnippet = { title: string; content: string; tags: string[] | null };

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
	/**
	 * Set while a save hands the focus back to the search box itself, a
	 * moment after closing its dialog; every other way of closing hands it
	 * back at once.
	 */
	focusReturnsAfterSave = false;

	/** While any dialog is open the launcher's own keys and wheel do nothing. */
	get open(): boolean {
		return this.newSnippetOpen || this.settingsOpen || this.viewedSnippet !== null;
	}
}
