import type { SaveSnippetArgs } from '$lib/host';
import { parseTags } from '$lib/snippet-tags';

function isBlank(text: string): boolean {
	return text.trim() === '';
}

/**
 * The `save_snippet` arguments for what the new-snippet dialog holds, or null
 * when the title or the content is blank. Title and content go as typed.
 */
export function saveSnippetArgs(title: string, content: string, tagsText: string): SaveSnippetArgs | null {
	if (isBlank(title) || isBlank(content)) return null;
	return { title, content, tags: parseTags(tagsText) };
}
