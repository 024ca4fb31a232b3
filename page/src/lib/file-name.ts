/**
 * The name shown for a file path: the last piece after any "/" or "\", or the
 * whole path when that piece is empty (a path ending in a separator).
 */
export function fileName(path: string): string {
	const pieces = path.split(/[\\/]/);
	return pieces[pieces.length - 1] || path;
}
