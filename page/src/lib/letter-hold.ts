// The typed letter held back until the rows for it are there, so that the
// box's new text and the rows it brings reach the screen in one frame
// instead of the letter one frame ahead of its rows.
//
// Only plain typing is held: a key that types one character, with no
// modifier and no input method. Its key press is cancelled as a whole, so
// that the web view neither inserts the letter nor redraws the box for it
// (such a redraw would use up the frame the rows are to come in), and the
// new text is searched for at once. When the answer comes, `flush` puts the
// held text into the box through the editing command, so that undo and the
// caret behave as for any typing, and the rows follow in the same task. The
// hold is bounded: past `holdLimitMs` the text goes into the box anyway and
// the rows follow when they come. Keys that arrive meanwhile are held with
// it, in order; any other key, a pointer press or the box losing the focus
// lets the held text in first. Input-method composition, deletion, paste
// and drops go through natively, never held.

export const holdLimitMs = 10;

export class LetterHold {
	#held = '';
	#timer: ReturnType<typeof setTimeout> | null = null;
	#applying = false;
	readonly #input: () => HTMLInputElement | null;
	readonly #searchAhead: (next: string) => boolean;

	/**
	 * `searchAhead(next)` starts the search for the text the box would hold
	 * and says whether to hold the letter for its answer; the answer's
	 * arrival must call `flush` before the rows are stored.
	 */
	constructor(input: () => HTMLInputElement | null, searchAhead: (next: string) => boolean) {
		this.#input = input;
		this.#searchAhead = searchAhead;
	}

	/** Text put into the box some other way (an input method, a paste, a drop) comes after the held text. */
	onBeforeInput(): void {
		if (!this.#applying) this.flush();
	}

	/** A key that types a plain character is held with the others; any other key lets them in first. */
	onKeyDown(e: KeyboardEvent): void {
		const input = this.#input();
		const typesCharacter =
			[...e.key].length === 1 &&
			!e.ctrlKey &&
			!e.metaKey &&
			!e.altKey &&
			!e.isComposing &&
			e.keyCode !== 229 &&
			e.target === input;
		if (!input || !typesCharacter || e.defaultPrevented) {
			this.flush();
			return;
		}
		const value = input.value;
		const start = input.selectionStart ?? value.length;
		const end = input.selectionEnd ?? start;
		const next = value.slice(0, start) + this.#held + e.key + value.slice(end);
		if (!this.#searchAhead(next)) {
			this.flush();
			return;
		}
		e.preventDefault();
		this.#held += e.key;
		this.#timer ??= setTimeout(() => this.flush(), holdLimitMs);
	}

	/** Puts the held text into the box where the caret was, as typing would. */
	flush(): void {
		if (this.#timer !== null) {
			clearTimeout(this.#timer);
			this.#timer = null;
		}
		const text = this.#held;
		if (text === '') return;
		this.#held = '';
		const input = this.#input();
		if (!input) return;
		this.#applying = true;
		try {
			// The editing command keeps the box's undo history; without the
			// focus it would edit nothing, so the text is set directly then.
			const typed = document.activeElement === input && document.execCommand('insertText', false, text);
			if (!typed) {
				input.setRangeText(
					text,
					input.selectionStart ?? input.value.length,
					input.selectionEnd ?? input.value.length,
					'end'
				);
				input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
			}
		} finally {
			this.#applying = false;
		}
	}
}
