/**
 * The folder that holds a path: the text before the last separator, where the
 * separator is "\" if the path has one anywhere, else "/". Empty when there is
 * no separator, or only one at the very start.
 */
export function parentFolder(path: string): string {
	const separator = path.includes('\\') ? '\\' : '/';
	const at = path.lastIndexOf(separator);
	return at > 0 ? path.slice(0, at) : '';
}
