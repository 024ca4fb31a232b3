import { afterEach, describe, expect, test, vi } from 'vitest';
import { DialogState, type DialogName } from '$lib/dialog-state.svelte';

const snippet = { title: 't', content: 'c', tags: null };

function openDialog(dialogs: DialogState, name: DialogName): void {
	if (name === 'new-snippet') dialogs.newSnippetOpen = true;
	else if (name === 'settings') dialogs.settingsOpen = true;
	else dialogs.viewedSnippet = snippet;
}

afterEach(() => {
	vi.useRealTimers();
});

describe('closing a dialog', () => {
	test.each(['new-snippet', 'snippet-viewer', 'settings'] as const)(
		'%s closes and the focus goes back once it is gone',
		async (name) => {
			const returnFocus = vi.fn();
			const dialogs = new DialogState(returnFocus);
			openDialog(dialogs, name);
			expect(dialogs.open).toBe(true);
			dialogs.close(name);
			expect(dialogs.open).toBe(false);
			expect(returnFocus).not.toHaveBeenCalled();
			await Promise.resolve();
			expect(returnFocus).toHaveBeenCalledTimes(1);
		}
	);

	test('the focus stays where it is while another dialog is still open', async () => {
		const returnFocus = vi.fn();
		const dialogs = new DialogState(returnFocus);
		openDialog(dialogs, 'snippet-viewer');
		openDialog(dialogs, 'new-snippet');
		dialogs.close('new-snippet');
		await Promise.resolve();
		expect(returnFocus).not.toHaveBeenCalled();
		expect(dialogs.viewedSnippet).toEqual(snippet);
		dialogs.close('snippet-viewer');
		await Promise.resolve();
		expect(returnFocus).toHaveBeenCalledTimes(1);
	});

	test('after a save the focus goes back 100 ms later, not at once', async () => {
		vi.useFakeTimers();
		const returnFocus = vi.fn();
		const dialogs = new DialogState(returnFocus);
		openDialog(dialogs, 'settings');
		dialogs.close('settings', 'save');
		expect(dialogs.settingsOpen).toBe(false);
		await vi.advanceTimersByTimeAsync(99);
		expect(returnFocus).not.toHaveBeenCalled();
		await vi.advanceTimersByTimeAsync(1);
		expect(returnFocus).toHaveBeenCalledTimes(1);
	});

	test('closing keeps what the new-snippet dialog holds', () => {
		const dialogs = new DialogState(() => {});
		dialogs.newSnippetOpen = true;
		dialogs.newSnippetTitle = 'kept';
		dialogs.close('new-snippet');
		expect(dialogs.newSnippetTitle).toBe('kept');
	});
});
